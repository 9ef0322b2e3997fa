#!/usr/bin/python3
# Builds the technicians' manual: the Markdown chapters of docs/manual (in the order of their
# file names) become one HTML document with the manual's style sheet, printed to PDF by
# WeasyPrint, which needs no display server. Pictures are referenced relative to docs/manual.
#   build-manual.py <docs/manual folder> <output.pdf>
# Runs with Debian's python3 (python3-markdown, weasyprint), so it names it explicitly.
import pathlib
import sys

import markdown
import weasyprint


def chapters(folder):
    return sorted(folder.glob("[0-9][0-9]-*.md"))


def document_html(folder):
    converter = markdown.Markdown(extensions=["tables", "toc", "attr_list"])
    body = []
    for chapter in chapters(folder):
        body.append(converter.convert(chapter.read_text(encoding="utf-8")))
        converter.reset()
    style = (folder / "manual.css").read_text(encoding="utf-8")
    return ("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
            "<title>Varen Diagnostics: User Manual</title><style>" + style + "</style></head>"
            "<body>" + "\n".join(body) + "</body></html>")


def main(argv):
    if len(argv) != 3:
        print("usage: build-manual.py <docs/manual folder> <output.pdf>", file=sys.stderr)
        return 2
    folder = pathlib.Path(argv[1]).resolve()
    if not chapters(folder):
        print(f"build-manual.py: no chapters in {folder}", file=sys.stderr)
        return 1
    output = pathlib.Path(argv[2])
    output.parent.mkdir(parents=True, exist_ok=True)
    weasyprint.HTML(string=document_html(folder), base_url=str(folder) + "/").write_pdf(output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

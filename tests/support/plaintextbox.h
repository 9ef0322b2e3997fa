#pragma once
// Whether a message box shows its texts as they are. A box that carries text from a unit or from
// a file the user loaded must never render it as rich text.
#include <QLabel>
#include <QMessageBox>
#include <QStringList>
#include <QTextDocument>

namespace plaintextbox {

inline bool showsLiterally(const QLabel* label)
{
    switch (label->textFormat()) {
    case Qt::PlainText:
        return true;
    case Qt::AutoText:
        return !Qt::mightBeRichText(label->text());
    default:
        return false;
    }
}

// The texts of the box that it would show as markup; empty when every text reads as it is.
inline QStringList textsShownAsMarkup(const QMessageBox* box)
{
    QStringList shownAsMarkup;
    for (const QLabel* label : box->findChildren<QLabel*>()) {
        if (!label->text().isEmpty() && !showsLiterally(label))
            shownAsMarkup << label->text();
    }
    return shownAsMarkup;
}

} // namespace plaintextbox

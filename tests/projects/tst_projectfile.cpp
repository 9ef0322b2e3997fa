// The project file as bytes on disk: its exact layout, UTF-8 text, a target folder that does
// not exist yet, and a loaded project written back byte for byte.
#include "projects/projectfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <boost/property_tree/ptree.hpp>

namespace pt = boost::property_tree;

namespace {

// Builds project/modules/module with type, id and settings.serial_port, plus
// project/project_settings/sound. Only the serial port text varies between tests.
pt::ptree sampleProject(const std::string& port)
{
    pt::ptree tree;
    // add_child returns a reference to the new child, so deeper levels are added through these
    // references.
    pt::ptree& project = tree.add_child("project", pt::ptree());
    pt::ptree& module = project.add_child("modules", pt::ptree()).add_child("module", pt::ptree());
    module.put("type", 4);
    module.put("id", 0);
    module.put("settings.serial_port", port);
    project.add_child("project_settings", pt::ptree()).put("sound", "false");
    return tree;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file yields an empty array, which makes the byte comparisons fail
    // rather than crash the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class ProjectFileTest : public QObject
{
    Q_OBJECT
private slots:
    void writesTheProjectLayout();
    void keepsTextAsUtf8();
    void createsTheTargetFolder();
    void loadedProjectSavesUnchanged();
    void nestingDepth_data();
    void nestingDepth();
};

void ProjectFileTest::writesTheProjectLayout()
{
    QTemporaryDir work;
    const QString file = work.filePath("layout.vdp");
    QVERIFY(ProjectFile::write(file, sampleProject("COM3")));
    // The expected bytes fix the XML declaration, four spaces of indentation per level, one
    // element per line and a trailing newline.
    QCOMPARE(readFile(file),
        QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                   "<project>\n"
                   "    <modules>\n"
                   "        <module>\n"
                   "            <type>4</type>\n"
                   "            <id>0</id>\n"
                   "            <settings>\n"
                   "                <serial_port>COM3</serial_port>\n"
                   "            </settings>\n"
                   "        </module>\n"
                   "    </modules>\n"
                   "    <project_settings>\n"
                   "        <sound>false</sound>\n"
                   "    </project_settings>\n"
                   "</project>\n"));
}

void ProjectFileTest::keepsTextAsUtf8()
{
    QTemporaryDir work;
    const QString file = work.filePath("Zürich Süd.vdp");
    // toStdString encodes as UTF-8, so port holds exactly the bytes the file must contain.
    const std::string port = QString("Schaltschrank Zürich – Süd").toStdString();
    QVERIFY(ProjectFile::write(file, sampleProject(port)));
    // Finding the raw bytes shows the text was written as plain UTF-8, not as character references
    // or another encoding.
    QVERIFY(readFile(file).contains(QByteArray::fromStdString(port)));
    pt::ptree read;
    QVERIFY(ProjectFile::read(file, read));
    QCOMPARE(read.get<std::string>("project.modules.module.settings.serial_port"), port);
}

void ProjectFileTest::createsTheTargetFolder()
{
    QTemporaryDir work;
    // Neither folder exists yet, so write has to create both before it can create the file.
    const QString file = work.filePath("site/north/rack.vdp");
    QVERIFY(ProjectFile::write(file, sampleProject("COM3")));
    pt::ptree read;
    QVERIFY(ProjectFile::read(file, read));
    // ptree's operator== compares data and children in order, so this shows the whole tree
    // survived the round trip.
    QVERIFY(read == sampleProject("COM3"));
}

void ProjectFileTest::loadedProjectSavesUnchanged()
{
    QTemporaryDir work;
    const QString first = work.filePath("first.vdp");
    const QString second = work.filePath("second.vdp");
    QVERIFY(ProjectFile::write(first, sampleProject("COM3")));
    pt::ptree loaded;
    QVERIFY(ProjectFile::read(first, loaded));
    QVERIFY(ProjectFile::write(second, loaded));
    // Equal bytes show that reading and then writing adds no whitespace and reorders nothing.
    QCOMPARE(readFile(second), readFile(first));
}

QTEST_GUILESS_MAIN(ProjectFileTest)

#include "tst_projectfile.moc"

// The reader recurses once per level; text nested deeper than any project is refused before
// it reaches the parser. What only looks like a tag (in a comment, a CDATA section, a quoted
// attribute) or closes itself adds no level.
void ProjectFileTest::nestingDepth_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("read");

    // nested(n, inner) wraps inner in n levels; for example nested(2, "x") is "<a><a>x</a></a>".
    const auto nested = [](int levels, const QByteArray& inner = QByteArray()) {
        return QByteArray("<a>").repeated(levels) + inner + QByteArray("</a>").repeated(levels);
    };
    QTest::newRow("100000 levels") << nested(100000) << false;
    // Together with the next row, this fixes the limit at exactly 64: 65 levels are refused and 64
    // are read.
    QTest::newRow("one level too many") << nested(65) << false;
    QTest::newRow("the deepest allowed") << nested(64) << true;
    // The opening tags alone must be refused by depth, without relying on the parser to fail on
    // the missing closing tags.
    QTest::newRow("unclosed levels") << QByteArray("<a>").repeated(100000) << false;
    // Each <b/> closes itself, so the depth peaks at 61 however many siblings follow.
    QTest::newRow("self-closing siblings") << nested(60, QByteArray("<b/>").repeated(1000)) << true;
    QTest::newRow("tags in a comment")
        << nested(60, "<!--" + QByteArray("<c>").repeated(100) + "-->") << true;
    QTest::newRow("tags in CDATA")
        << nested(60, "<![CDATA[" + QByteArray("<c>").repeated(100) + "]]>") << true;
    // A scan that ended the tag at the quoted '>' would treat each <c as left open; 100 of them on
    // top of 60 levels would exceed the limit.
    QTest::newRow("'>' in a quoted attribute")
        << nested(60, QByteArray("<c x='>/'/>").repeated(100)) << true;
}

void ProjectFileTest::nestingDepth()
{
    QFETCH(QByteArray, text);
    pt::ptree tree;
    QString reason;
    // QTEST compares the result with the row's "read" column. The reason is only supplied as the
    // required out parameter.
    QTEST(ProjectFile::parse(text.toStdString(), tree, &reason), "read");
}

// The real question and error boxes, answered the way a user would: the buttons, the keys and
// the window's close button each give the intended answer, with the texts they were given.
#include "../support/plaintextbox.h"
#include "projects/projectdialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

// Registers SaveChoice with Qt's meta-type system, so that it can be a column type for
// QTest::addColumn and be read back by QFETCH.
Q_DECLARE_METATYPE(IProjectDialogs::SaveChoice)

namespace {

// Acts on the next message box once it is shown; the box's own event loop runs the timer.
void whenBoxShown(const std::function<void(QMessageBox*)>& act)
{
    // The timer is parented to qApp so that it outlives this function. It keeps polling because
    // the box only appears once the dialog call has entered its modal loop, and that loop is also
    // what delivers these timeouts.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    // act is captured by value because the slot runs after whenBoxShown has returned, when the
    // caller's std::function may already be gone.
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            // Only a box that is actually shown is acted on; until one is, the timer fires again
            // every 10 ms.
            if (box && box->isVisible()) {
                // Stopping before acting means one armed callback answers exactly one box.
                // deleteLater defers destruction because the timer is still emitting its own
                // timeout signal here.
                timer->stop();
                timer->deleteLater();
                act(box);
                return;
            }
        }
    });
    timer->start();
}

} // namespace

// Qt 5.15's offscreen platform never frees its screen. In the sanitizer build the leak checker
// would charge that to this test; full stacks let the suppression recognise Qt's own start-up.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    // Each suppression line is a "leak:" pattern matched against the stack of a reported leak.
    return "leak:QGuiApplicationPrivate::createPlatformIntegration\n";
}

class ProjectDialogsTest : public QObject
{
    Q_OBJECT
private slots:
    void askSaveChanges_data();
    void askSaveChanges();
    void showError();
    void fileNamesAreNeverMarkup_data();
    void fileNamesAreNeverMarkup();
};

// Each row is one way a user can answer: one of the three buttons, Return, Escape or the window's
// close button. Return yields Save because it presses the box's default button, and Escape and
// closing both yield Cancel.
void ProjectDialogsTest::askSaveChanges_data()
{
    using Choice = IProjectDialogs::SaveChoice;
    QTest::addColumn<QString>("action");
    QTest::addColumn<Choice>("choice");
    QTest::newRow("Save") << "Save" << Choice::Save;
    QTest::newRow("Discard") << "Discard" << Choice::Discard;
    QTest::newRow("Cancel") << "Cancel" << Choice::Cancel;
    QTest::newRow("Return takes the default") << "Return" << Choice::Save;
    QTest::newRow("Escape") << "Escape" << Choice::Cancel;
    QTest::newRow("window closed") << "Close" << Choice::Cancel;
}

void ProjectDialogsTest::askSaveChanges()
{
    QFETCH(QString, action);
    QFETCH(IProjectDialogs::SaveChoice, choice);

    QString title;
    QString text;
    QString informativeText;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // The callback must be armed before askSaveChanges is called, because that call blocks until
    // the box is answered. The captured values are filled inside the modal loop and read after it
    // returns.
    whenBoxShown([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        informativeText = box->informativeText();
        // defaultButton() gives the push button, and standardButton() maps it back to the enum so
        // it can be compared with QMessageBox::Save.
        defaultButton = box->standardButton(box->defaultButton());
        // Keys go through the box's own key handling, so these rows exercise the default and
        // escape buttons that the dialog configured rather than a named button.
        if (action == "Return")
            QTest::keyClick(box, Qt::Key_Return);
        else if (action == "Escape")
            QTest::keyClick(box, Qt::Key_Escape);
        else if (action == "Close")
            box->close();
        else
            box->button(action == "Save"
                       ? QMessageBox::Save
                       : (action == "Discard" ? QMessageBox::Discard : QMessageBox::Cancel))
                ->click();
    });

    ProjectDialogs dialogs;
    QCOMPARE(dialogs.askSaveChanges("Save Project", "The project has been modified.",
                 "Do you want to save your changes?"),
        choice);
    QCOMPARE(title, QString("Save Project"));
    QCOMPARE(text, QString("The project has been modified."));
    QCOMPARE(informativeText, QString("Do you want to save your changes?"));
    // Every row, not only the Return row, requires Save to be the default button.
    QCOMPARE(defaultButton, QMessageBox::Save);
}

void ProjectDialogsTest::showError()
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    whenBoxShown([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });

    // The text keeps its embedded newline, and the comparison below expects it back unchanged.
    ProjectDialogs().showError("Load Failed", "There was an error loading the project file:\n/x");
    QCOMPARE(title, QString("Load Failed"));
    QCOMPARE(text, QString("There was an error loading the project file:\n/x"));
    // An error box must show the critical icon.
    QCOMPARE(icon, QMessageBox::Critical);
}

void ProjectDialogsTest::fileNamesAreNeverMarkup_data()
{
    QTest::addColumn<bool>("question");
    QTest::addColumn<QString>("text");

    // Each row holds something that rich text would change: bold tags, an img tag and an entity
    // that would turn into "<".
    QTest::newRow("save question naming the project")
        << true << "Do you want to save your changes to \"<b>site</b> 4.vdp\"?";
    QTest::newRow("load error with the path")
        << false << "Unable to load project. No file was found at: /tmp/<img src=x>.vdp";
    QTest::newRow("an entity in a name")
        << true << "Do you want to save your changes to \"a&lt;b.vdp\"?";
}

// Project names and paths come from files the user chose: every text of the box reads as it is.
void ProjectDialogsTest::fileNamesAreNeverMarkup()
{
    QFETCH(bool, question);
    QFETCH(QString, text);

    QStringList texts;
    // The list starts non-empty, so if no box ever appears the final comparison fails instead of
    // passing on an empty list.
    QStringList shownAsMarkup { "<no box>" };
    whenBoxShown([&](QMessageBox* box) {
        texts = QStringList { box->text(), box->informativeText() };
        shownAsMarkup = plaintextbox::textsShownAsMarkup(box);
        // Closing answers the question as Cancel; the choice itself is not checked here.
        box->close();
    });

    ProjectDialogs dialogs;
    if (question) {
        dialogs.askSaveChanges("Save Project", "The project has been modified.", text);
        QCOMPARE(texts, QStringList({ "The project has been modified.", text }));
    } else {
        dialogs.showError("Load Failed", text);
        // An error box has no informative text, so that field reads back as an empty QString.
        QCOMPARE(texts, QStringList({ text, QString() }));
    }
    QCOMPARE(shownAsMarkup, QStringList());
}

int main(int argc, char** argv)
{
    // The platform is chosen when QApplication is constructed, so the variable must be set first;
    // offscreen lets the boxes be shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ProjectDialogsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_projectdialogs.moc"

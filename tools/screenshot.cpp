// Saves pictures of the window into the folder given on the command line: at
// start, after a scan of a small sample folder made on the fly, and after a
// scan that fails, with its message. Qt's -style and QT_SCALE_FACTOR choose
// the look. Run by scripts/screenshot and scripts/screenshot-windows.

#include "dirlist.h"
#include "form1.h"
#include "grid.h"
#include "headerfile.h"
#include "nativename.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

bool Write(const QString& path, const QByteArray& field)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Two bytes before the header field, the field padded to 14 bytes.
    const QByteArray bytes = "\x7f\x41" + field.leftJustified(14, '\0', true) + "TAIL";
    return file.write(bytes) == bytes.size();
}

bool Save(QWidget* widget, const QDir& out, const QString& name)
{
    const QString path = out.filePath(name);
    if (!widget->grab().save(path)) {
        std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: orvanel_screenshot OUTPUT-FOLDER\n");
        return 2;
    }
    const QDir out(args[1]);
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir().mkpath(out.path()))
        return 1;
    const QString sample = dir.filePath(u"Sample models"_s);
    QDir().mkpath(sample + u"/old versions"_s);
    const std::pair<QString, QByteArray> files[] = {
        {u"castle_gate.3dz"_s, "TPC-CASTLE-01"},
        {u"Bridge.3DZ"_s, {"TPC\0BRIDGE", 10}},
        {u"harbour.3dz"_s, "TPC-HARBOUR"},
        {u"tower.3dz"_s, "TPC TOWER 2"},
        {u"mill.3dz"_s, "\x01\x02"},
        {u"harbour wall, north side, second survey.3dz"_s, "TPC-WALL-N2"},
        {u"zw\u200Bsp.3dz"_s, "PRICE \x80 \x9F"},
#ifndef Q_OS_WIN
        {u"tab\there.3dz"_s, "TAB"},
#endif
        {u"readme.txt"_s, "not listed"},
    };
    for (const auto& [name, field] : files) {
        if (!Write(QDir(sample).filePath(name), field))
            return 1;
    }
    QDir::setCurrent(dir.path());

    Form1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form) || !Save(&form, out, u"start.png"_s))
        return 1;

    form.Dir1()->SetNativePath(NativeName(sample));
    form.Command3()->click();
    QTest::qWait(50);
    if (!Save(&form, out, u"scan.png"_s))
        return 1;

    // The keyboard focus on a cell of the table.
    form.activateWindow();
    form.G()->setFocus(Qt::TabFocusReason);
    form.G()->setCurrentIndex(form.G()->model()->index(1, 1));
    QTest::qWait(50);
    if (!Save(&form, out, u"focus.png"_s))
        return 1;

    // The keyboard focus on the open folder of the folder list.
    form.Dir1()->setFocus(Qt::TabFocusReason);
    QTest::qWait(50);
    if (!Save(&form, out, u"folder-focus.png"_s))
        return 1;

    // A file that goes away between the listing and its open: the message,
    // then the table it leaves.
    const QString harbour = QDir(sample).filePath(u"harbour.3dz"_s);
    form.SetFileOpener([&harbour](const QByteArray& path) {
        if (path.endsWith("harbour.3dz"))
            QFile::remove(harbour);
        return std::make_unique<HeaderFile>(path);
    });
    bool saved = false;
    QTimer::singleShot(300, &form, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            saved = Save(box, out, u"failure-message.png"_s);
            box->close();
        }
    });
    form.Command3()->click();
    QTest::qWait(50);
    // The table after it, with the keyboard focus in it: on the failed row,
    // which the window makes the current cell.
    form.activateWindow();
    form.G()->setFocus(Qt::TabFocusReason);
    QTest::qWait(50);
    if (!saved || !Save(&form, out, u"failure.png"_s))
        return 1;
    return 0;
}

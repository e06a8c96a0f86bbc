#include "benchhooks.h"

#include "dirlist.h"
#include "form1.h"
#include "grid.h"
#include "nativename.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace {

class FirstPaint final : public QObject
{
public:
    explicit FirstPaint(QWidget& window) : QObject(&window), m_window(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, this, &FirstPaint::Finish);
        }
        return false;
    }

private:
    void Finish()
    {
        const QString folder = qEnvironmentVariable("ORVANEL_BENCH_SCAN");
        if (auto* form = qobject_cast<Form1*>(&m_window); form && !folder.isEmpty()) {
            // Opened as a user opens it, so that a failure is reported where
            // every other one is, by the window.
            Q_EMIT form->Dir1()->openRequested(NativeName(folder));
            form->Command3()->click();
            QCoreApplication::processEvents();
            form->G()->viewport()->repaint();
        }
        WritePeakMemory();
        QCoreApplication::quit();
    }

    // The peak resident memory of this process since its exec, in KiB; the
    // parent's wait4() cannot tell it, since Linux carries the parent's peak
    // across the exec.
    static void WritePeakMemory()
    {
        const QString target = qEnvironmentVariable("ORVANEL_BENCH_PEAK_FILE");
        if (target.isEmpty())
            return;
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:")) {
                QFile out(target);
                if (out.open(QIODevice::WriteOnly))
                    out.write(line.mid(6).trimmed().split(' ').value(0));
            }
        }
    }

    QWidget& m_window;
    bool m_seen = false;
};

} // namespace

void BenchHooks::QuitAfterFirstPaint(QWidget& window)
{
    window.installEventFilter(new FirstPaint(window));
}

#include "failure.h"

#include <QCoreApplication>
#include <QTranslator>

#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// The texts are written once in English, those that count as "%n file(s)";
// the English forms for one and for more come from a translation of their
// own, loaded into every program as it starts.
void LoadPluralForms()
{
    auto* forms = new QTranslator(QCoreApplication::instance());
    if (forms->load(QStringLiteral(":/texts/orvanel_en.qm")))
        QCoreApplication::installTranslator(forms);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(LoadPluralForms)

Failure::Failure(QString message, QString subject, int systemError)
    : m_message(std::move(message)), m_subject(std::move(subject)), m_utf8(m_message.toUtf8()),
      m_systemError(systemError)
{}

QString AsReason(const QString& systemText)
{
    QString reason = systemText.trimmed();
    while (reason.endsWith(u'.'))
        reason.chop(1);
    return reason.trimmed();
}

QString SystemErrorText(int errorNumber)
{
#ifdef Q_OS_WIN
    // strerror() is not thread-safe there, and MSVC warns on it.
    char text[256] = {};
    if (strerror_s(text, sizeof text, errorNumber) != 0)
        return AsReason(QString::number(errorNumber));
    return AsReason(QString::fromLocal8Bit(text));
#else
    return AsReason(QString::fromLocal8Bit(std::strerror(errorNumber)));
#endif
}

#ifdef Q_OS_WIN
QString WindowsErrorText(unsigned long errorCode)
{
    return AsReason(qt_error_string(int(errorCode)));
}
#endif

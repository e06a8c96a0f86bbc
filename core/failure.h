#pragma once

#include <QCoreApplication>
#include <QString>

#include <exception>

// What any operation of the program throws when it cannot go on: a sentence
// for the user that names the file or folder and the system's reason. The
// window's event binding is the one place that shows it. An exception must
// be copyable (std::current_exception may copy it); being final, a copy can
// never slice it.
class Failure final : public std::exception // clazy:exclude=copyable-polymorphic
{
public:
    // `systemError` is the errno that caused it, where one did.
    explicit Failure(QString message, QString subject = {}, int systemError = 0);
    Failure(const Failure&) = default;
    Failure(Failure&&) noexcept = default;
    Failure& operator=(const Failure&) = delete;
    Failure& operator=(Failure&&) = delete;
    ~Failure() override = default;

    // The whole sentence, ready to be shown.
    const QString& Message() const noexcept { return m_message; }
    // The file or folder the failure is about, empty when there is none.
    const QString& Subject() const noexcept { return m_subject; }
    // The errno behind it, 0 when none is known.
    int SystemError() const noexcept { return m_systemError; }

    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QString m_subject;
    QByteArray m_utf8;
    int m_systemError = 0;
};

// The context of the program's own texts outside its widgets, for
// translators: Orvanel::tr("..."), which lupdate finds.
class Orvanel final
{
    Q_DECLARE_TR_FUNCTIONS(Orvanel)
};

// A system's message made fit to stand after a colon in one of ours: the
// white space and the closing period it may end in are dropped.
QString AsReason(const QString& systemText);

// The system's words for an error number (errno), as a reason.
QString SystemErrorText(int errorNumber);

#ifdef Q_OS_WIN
// The system's words for a Windows error code (GetLastError), as a reason.
QString WindowsErrorText(unsigned long errorCode);
#endif

#pragma once

#include <QString>

#include <exception>

// What any operation of the program throws when it cannot go on: a sentence
// for the user that names the file or folder and the system's reason. The
// window's event binding is the one place that shows it.
class Failure : public std::exception
{
public:
    explicit Failure(QString message, QString subject = {});

    // The whole sentence, ready to be shown.
    const QString& Message() const noexcept { return m_message; }
    // The file or folder the failure is about, empty when there is none.
    const QString& Subject() const noexcept { return m_subject; }

    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QString m_subject;
    QByteArray m_utf8;
};

// A text of the program's own, translated.
QString Tr(const char* text);

// The system's words for an error number (errno).
QString SystemErrorText(int errorNumber);

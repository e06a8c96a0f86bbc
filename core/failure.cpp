#include "failure.h"

#include <QCoreApplication>

#include <cstring>

Failure::Failure(QString message, QString subject)
    : m_message(std::move(message)), m_subject(std::move(subject)), m_utf8(m_message.toUtf8())
{}

QString Tr(const char* text)
{
    return QCoreApplication::translate("Orvanel", text);
}

QString SystemErrorText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

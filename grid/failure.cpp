/*
 * Stores an error's message, also as UTF-8, and its subject.
 */
#include "failure.h"

// m_message must be declared before m_utf8, which is converted from it.
Failure::Failure(QString message, QString subject)
    : m_message(std::move(message)), m_subject(std::move(subject)), m_utf8(m_message.toUtf8())
{}

// The error Dokumo raises for file and settings failures; its message is
// the text shown to the user.
#pragma once

#include <QString>

#include <stdexcept>

class EDokumoError : public std::runtime_error {
public:
    explicit EDokumoError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& Message() const { return m_message; }

private:
    QString m_message;
};

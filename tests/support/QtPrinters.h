/*
 * Gives gtest PrintTo overloads so failing expectations show QString in quotes, QStringList in
 * brackets and QUrl in angle brackets, all as standard strings.
 */
#pragma once

// Readable gtest messages for Qt texts.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

inline void PrintTo(const QUrl &url, std::ostream *os)
{
    *os << '<' << url.toString().toStdString() << '>';
}

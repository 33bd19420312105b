// Parsing XML files into a DOM without letting a hostile file crash us.
#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QString>

// Deeper documents are refused: the DOM frees its nodes recursively, and a
// deep enough tree would overflow the stack.
inline constexpr int kMaxXmlDepth = 256;

// Parses `bytes` into `doc`. False with a message ("... (line L, column C)")
// when the text is not well formed or nests deeper than kMaxXmlDepth.
bool ParseXmlDocument(const QByteArray& bytes, QDomDocument& doc, QString* error);

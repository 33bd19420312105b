// A channel that hands out prepared bytes in given pieces, then reports
// the given end (close, timeout).
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

#include "update/HttpStream.h"

class TScriptedChannel : public IByteChannel {
public:
    explicit TScriptedChannel(TReadResult end = TReadResult::Closed) : m_end(end) {}
    // Each piece is received on its own (split further by the reader's capacity).
    TScriptedChannel& Piece(std::string bytes) {
        m_pieces.push_back(std::move(bytes));
        return *this;
    }
    // Splits `bytes` into pieces of `size`.
    TScriptedChannel& Pieces(const std::string& bytes, size_t size) {
        for (size_t i = 0; i < bytes.size(); i += size) m_pieces.push_back(bytes.substr(i, size));
        return *this;
    }
    TReadResult Receive(char* buffer, size_t capacity, size_t& received) override {
        received = 0;
        if (m_pieces.empty()) return m_end;
        std::string& front = m_pieces.front();
        received = std::min(capacity, front.size());
        std::memcpy(buffer, front.data(), received);
        front.erase(0, received);
        if (front.empty()) m_pieces.pop_front();
        return TReadResult::Data;
    }

private:
    std::deque<std::string> m_pieces;
    TReadResult m_end;
};

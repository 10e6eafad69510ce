#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Bytes of the longest prefix of `text` that holds at most `maxChars` UTF-8 characters and
// at most `maxBytes` bytes, never splitting a character.
size_t Utf8PrefixBytes(std::string_view text, size_t maxChars, size_t maxBytes);

// A text of up to N characters kept inside the record itself, so that records holding it
// copy as one block move and never touch the heap. Longer texts are cut to N characters.
// Room is kept for four UTF-8 bytes a character.
template <size_t N>
class FixedString {
public:
    static constexpr size_t kMaxChars = N;

    FixedString() = default;
    FixedString(std::string_view text) { assign(text); }  // NOLINT: texts convert freely
    FixedString& operator=(std::string_view text)
    {
        assign(text);
        return *this;
    }

    void assign(std::string_view text)
    {
        size_ = static_cast<uint16_t>(Utf8PrefixBytes(text, N, sizeof(data_)));
        // An empty view may carry no pointer at all, which memcpy must never be given.
        if (size_ > 0)
            std::memcpy(data_, text.data(), size_);
    }
    void clear() { size_ = 0; }

    std::string_view view() const { return {data_, size_}; }
    std::string str() const { return std::string(view()); }
    operator std::string_view() const { return view(); }  // NOLINT
    bool empty() const { return size_ == 0; }
    size_t bytes() const { return size_; }

    friend bool operator==(const FixedString& a, const FixedString& b) { return a.view() == b.view(); }
    friend bool operator==(const FixedString& a, std::string_view b) { return a.view() == b; }

private:
    uint16_t size_ = 0;
    char data_[N * 4] = {};
};

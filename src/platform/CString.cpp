/*
 * CString over one std::string, s_. Positions and counts are ints that are clamped or checked
 * against the length, so an out-of-range argument gives a shorter result or -1. A null char
 * pointer counts as empty text.
 */
#include <atsreport/CString.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

// A null pointer or a length of zero or less gives an empty string; otherwise exactly length bytes
// are copied, embedded zeros included.
CString::CString(const char* text, int length) {
    if (text && length > 0)
        s_.assign(text, static_cast<size_t>(length));
}

CString::CString(char ch, int repeat) {
    if (repeat > 0)
        s_.assign(static_cast<size_t>(repeat), ch);
}

void CString::FormatV(const char* format, va_list args) {
    va_list copy;
    // The sizing call consumes a va_list, so it works on a copy and args stays fresh for the real
    // write.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        s_.clear();
        return;
    }
    // The extra byte holds the terminator that vsnprintf writes; the resize then drops it.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
    s_ = std::move(out);
}

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(const char* format, ...) {
    CString tail;
    va_list args;
    va_start(args, format);
    tail.FormatV(format, args);
    va_end(args);
    s_ += tail.s_;
}

CString CString::Left(int count) const {
    count = std::clamp(count, 0, GetLength());
    return CString(s_.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const {
    count = std::clamp(count, 0, GetLength());
    return CString(s_.substr(s_.size() - static_cast<size_t>(count)));
}

CString CString::Mid(int first) const {
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const {
    first = std::clamp(first, 0, GetLength());
    // first is clamped before count, so the pair stays inside the string: for "abcde", Mid(2, 100)
    // gives "cde" and Mid(-3, 2) gives "ab".
    count = std::clamp(count, 0, GetLength() - first);
    return CString(s_.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString& CString::MakeLower() {
    // Only ASCII letters change; bytes above 127 stay as they are.
    for (char& c : s_)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return *this;
}

CString& CString::MakeUpper() {
    for (char& c : s_)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(s_.begin(), s_.end());
    return *this;
}

static bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

CString& CString::TrimLeft() {
    size_t i = 0;
    while (i < s_.size() && IsSpace(s_[i]))
        ++i;
    s_.erase(0, i);
    return *this;
}

CString& CString::TrimRight() {
    size_t n = s_.size();
    while (n > 0 && IsSpace(s_[n - 1]))
        --n;
    s_.resize(n);
    return *this;
}

CString& CString::Trim() {
    return TrimRight().TrimLeft();
}

int CString::Find(char ch, int start) const {
    // A start equal to the length gives -1 here. The substring overload accepts it, so an empty
    // substring is found at the end.
    if (start < 0 || start >= GetLength())
        return -1;
    size_t at = s_.find(ch, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const char* sub, int start) const {
    if (!sub || start < 0 || start > GetLength())
        return -1;
    size_t at = s_.find(sub, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const {
    size_t at = s_.rfind(ch);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Replace(const char* from, const char* to) {
    if (!from || !*from)
        return 0;
    std::string_view f(from), t(to ? to : "");
    std::string out;
    int count = 0;
    size_t pos = 0;
    // Scanning resumes after each match, so matches never overlap and inserted text is not
    // searched again: "aaa" with "aa" to "b" gives "ba" and returns 1.
    for (size_t at; (at = s_.find(f, pos)) != std::string::npos; pos = at + f.size()) {
        out.append(s_, pos, at - pos).append(t);
        ++count;
    }
    if (count) {
        out.append(s_, pos);
        s_ = std::move(out);
    }
    return count;
}

int CString::Replace(char from, char to) {
    int count = 0;
    for (char& c : s_)
        if (c == from) {
            c = to;
            ++count;
        }
    return count;
}

int CString::Remove(char ch) {
    size_t before = s_.size();
    std::erase(s_, ch);
    return static_cast<int>(before - s_.size());
}

int CString::Compare(const char* other) const {
    // A null argument compares as the empty string.
    return std::strcmp(s_.c_str(), other ? other : "");
}

int CString::CompareNoCase(const char* other) const {
    return strcasecmp(s_.c_str(), other ? other : "");
}

CString& CString::operator+=(const CString& other) {
    s_ += other.s_;
    return *this;
}

CString& CString::operator+=(const char* other) {
    if (other)
        s_ += other;
    return *this;
}

CString& CString::operator+=(char ch) {
    s_ += ch;
    return *this;
}

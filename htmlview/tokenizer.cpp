// Tokenizer: a single forward pass with a position into the input.
#include "htmlview/tokenizer.h"

#include <algorithm>
#include <iterator>

#include "base/ascii.h"

namespace {

// Cuts a buffer of HTML into tokens, one for each call of Next. Next lets AtEnd go back to an
// interrupted outer text when the current one is used up, then chooses raw text, a tag or plain
// text from rawEnd_ and the byte at pos_. ReadTag sets rawEnd_ after a raw-text start tag, and
// ReadRawText clears it on the following call. The searches stop at the end of in_, so a token is
// cut from one buffer and does not run on into an outer text.
bool IsRawText(std::string_view name) {
    return name == "script" || name == "style" || name == "title" || name == "textarea" ||
           name == "xmp";
}

// Case-insensitive search for needle (lower case) from pos.
size_t FindNoCase(const std::string& s, const std::string& needle, size_t pos) {
    // Only s is folded to lower case below, so a needle with a capital letter would never match.
    if (needle.empty() || s.size() < needle.size()) return std::string::npos;
    for (size_t i = pos; i + needle.size() <= s.size(); ++i) {
        size_t k = 0;
        while (k < needle.size() && LowerAscii(s[i + k]) == needle[k])
            ++k;
        if (k == needle.size()) return i;
    }
    return std::string::npos;
}

} // namespace

void THtTokenizer::InsertHere(std::string_view text) {
    if (text.empty()) return;
    // A used-up input is dropped rather than kept, so that texts which end
    // in another include do not pile up.
    if (pos_ < in_.size()) outer_.emplace_back(std::move(in_), pos_);
    // After the move above in_ holds nothing that can be relied on, so it is assigned afresh; text
    // must therefore not be a view into in_.
    in_.assign(text.data(), text.size());
    pos_ = 0;
}

// This also changes state: a used-up inserted text is replaced by the one it interrupted, at its
// saved position. It returns true only when no outer text is left.
bool THtTokenizer::AtEnd() {
    while (pos_ >= in_.size()) {
        if (outer_.empty()) return true;
        in_ = std::move(outer_.back().first);
        pos_ = outer_.back().second;
        outer_.pop_back();
    }
    return false;
}

THtToken THtTokenizer::Next() {
    THtToken t;
    // A fresh token has Type End, so returning it untouched reports the end.
    if (AtEnd()) return t;
    if (!rawEnd_.empty()) {
        ReadRawText(t);
        return t;
    }
    if (in_[pos_] == '<') {
        size_t save = pos_;
        if (ReadTag(t)) return t;
        pos_ = save;
        t = THtToken();
        // A '<' that starts no tag is text.
        t.Type = THtToken::Text;
        t.Data.assign(1, '<');
        // Stepping past the '<' keeps the search below from stopping on it again with no progress.
        // In "1 < 2" the tokens are "1 " and then "< 2".
        ++pos_;
    } else {
        t.Type = THtToken::Text;
    }
    size_t end = in_.find('<', pos_);
    if (end == std::string::npos) end = in_.size();
    std::string_view text = std::string_view(in_).substr(pos_, end - pos_);
    if (t.Data.empty())
        t.Data = DecodeReferences(text);
    else
        t.Data += DecodeReferences(text);
    pos_ = end;
    return t;
}

void THtTokenizer::ReadRawText(THtToken& t) {
    // The '>' is left out of the search, so "</SCRIPT >" ends a script too.
    std::string close = "</" + rawEnd_;
    size_t end = FindNoCase(in_, close, pos_);
    if (end == std::string::npos) end = in_.size();
    t.Type = THtToken::Text;
    std::string_view raw = std::string_view(in_).substr(pos_, end - pos_);
    // Titles and text areas hold references; scripts and styles do not.
    t.Data =
        (rawEnd_ == "title" || rawEnd_ == "textarea") ? DecodeReferences(raw) : std::string(raw);
    pos_ = end;
    // This must come before the call of Next, which would otherwise return here at the same
    // position without end when the element is empty.
    rawEnd_.clear();
    if (t.Data.empty()) t = Next(); // straight on to the end tag
}

// Expects pos_ on a '<'. On false, pos_ and t are unchanged; on true, pos_ is past the whole
// construct, or at the end of in_ if it was not closed.
bool THtTokenizer::ReadTag(THtToken& t) {
    const std::string& s = in_;
    size_t n = s.size();
    size_t i = pos_ + 1;
    if (i >= n) return false;
    if (s[i] == '!') {
        if (s.compare(i, 3, "!--") == 0) {
            size_t end = s.find("-->", i + 3);
            t.Type = THtToken::Comment;
            if (end == std::string::npos) {
                t.Data = s.substr(i + 3);
                pos_ = n;
            } else {
                // For "<!--x-->" at position 0, i is 1 and end is 5, so one character is taken
                // from position 4 and pos_ becomes 8.
                t.Data = s.substr(i + 3, end - i - 3);
                pos_ = end + 3;
            }
            return true;
        }
        // <!DOCTYPE ...> and other declarations.
        size_t end = s.find('>', i);
        // Eight characters are the '!' and the seven letters of "doctype".
        t.Type = (s.size() - i >= 8 && FindNoCase(s.substr(i + 1, 7), "doctype", 0) == 0)
                     ? THtToken::Doctype
                     : THtToken::Comment;
        t.Data = s.substr(i + 1, (end == std::string::npos ? n : end) - i - 1);
        pos_ = end == std::string::npos ? n : end + 1;
        return true;
    }
    if (s[i] == '?') { // processing instruction: skipped like a comment
        size_t end = s.find('>', i);
        t.Type = THtToken::Comment;
        pos_ = end == std::string::npos ? n : end + 1;
        return true;
    }
    bool endTag = false;
    if (s[i] == '/') {
        endTag = true;
        ++i;
        if (i < n && s[i] == '>') { // "</>" is dropped
            t.Type = THtToken::Comment;
            pos_ = i + 1;
            return true;
        }
    }
    // A letter must follow "<" or "</", so "<3" stays text.
    if (i >= n || !IsAsciiLetter(s[i])) return false;
    // Names are cut to htMaxNameLength before they are compared, so two attributes that differ
    // only after 64 bytes count as duplicates. The scan itself still passes the whole name.
    auto name = [&](std::string& out, size_t from, size_t to) {
        out.assign(s, from, std::min(to - from, htMaxNameLength));
        LowerCaseAsciiInPlace(out);
    };
    size_t nameStart = i;
    while (i < n && !IsHtmlSpace(s[i]) && s[i] != '>' && s[i] != '/')
        ++i;
    t.Type = endTag ? THtToken::EndTag : THtToken::StartTag;
    name(t.Name, nameStart, i);
    // Attributes gather in attrs_, so that the token's list is made once,
    // at its size.
    attrs_.clear();
    // Attributes.
    while (i < n) {
        // A '/' is skipped like a space unless '>' follows, which leaves "/>" for the self-closing
        // test below.
        while (i < n && (IsHtmlSpace(s[i]) || (s[i] == '/' && (i + 1 >= n || s[i + 1] != '>'))))
            ++i;
        if (i >= n) break;
        if (s[i] == '>') {
            ++i;
            break;
        }
        if (s[i] == '/' && i + 1 < n && s[i + 1] == '>') {
            t.SelfClosing = true;
            i += 2;
            break;
        }
        std::string an;
        size_t anStart = i;
        while (i < n && !IsHtmlSpace(s[i]) && s[i] != '>' && s[i] != '=' &&
               !(s[i] == '/' && i + 1 < n && s[i + 1] == '>'))
            ++i;
        name(an, anStart, i);
        if (an.empty() && i < n && s[i] == '=') { // a stray '=' names itself
            an.push_back('=');
            ++i;
        }
        while (i < n && IsHtmlSpace(s[i]))
            ++i;
        std::string_view value;
        if (i < n && s[i] == '=') {
            ++i;
            while (i < n && IsHtmlSpace(s[i]))
                ++i;
            if (i < n && (s[i] == '"' || s[i] == '\'')) {
                char q = s[i++];
                size_t end = s.find(q, i);
                if (end == std::string::npos) end = n;
                value = std::string_view(s).substr(i, std::min(end - i, htMaxAttrValueLength));
                // The position moves past the whole value even when the stored part was cut at the
                // limit, so the excess is not read as further attributes.
                i = end < n ? end + 1 : n;
            } else {
                size_t start = i;
                // A '/' does not end an unquoted value: "<a href=x/>" gives the value "x/" and a
                // tag that is not self-closing.
                while (i < n && !IsHtmlSpace(s[i]) && s[i] != '>')
                    ++i;
                value =
                    std::string_view(s).substr(start, std::min(i - start, htMaxAttrValueLength));
            }
        }
        // Attributes of an end tag, and those past the limit, are scanned but not kept. Among
        // duplicates the first one wins.
        if (!endTag && attrs_.size() < htMaxAttrCount) {
            bool dup = false;
            for (const auto& a : attrs_)
                dup = dup || a.Name == an;
            if (!dup) attrs_.push_back({std::move(an), DecodeReferences(value)});
        }
    }
    pos_ = i;
    t.Attrs.assign(std::make_move_iterator(attrs_.begin()), std::make_move_iterator(attrs_.end()));
    if (!endTag && IsRawText(t.Name) && !t.SelfClosing) rawEnd_ = t.Name;
    return true;
}

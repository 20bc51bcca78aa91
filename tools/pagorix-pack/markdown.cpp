// Markdown through libcmark-gfm into TBlock trees.
#include "tools/pagorix-pack/markdown.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/ascii.h"
#include "tools/pagorix-pack/fonts.h"

namespace {

// The deleters let unique_ptr own the C library's objects, so they are freed on an exception as
// well.
struct TDocDeleter {
    void operator()(cmark_node* N) const { cmark_node_free(N); }
};
struct TParserDeleter {
    void operator()(cmark_parser* P) const { cmark_parser_free(P); }
};

// Extension nodes are told apart by this name, because their type values are assigned at run time
// and cannot be case labels. A null name becomes "", since a std::string must not be built from
// null.
std::string TypeOf(cmark_node* N) {
    const char* T = cmark_node_get_type_string(N);
    return T ? T : "";
}

std::string Literal(cmark_node* N) {
    const char* L = cmark_node_get_literal(N);
    return L ? L : "";
}

// <a id="x"> / <a name="x">: the name, or "".
std::string HtmlAnchor(const std::string& Html) {
    // The search runs on the lowercase copy but the name is cut from the original, so <A ID="Top">
    // gives "Top" with its capital kept.
    const std::string Lower = LowerCaseAscii(Html);
    if (Lower.rfind("<a ", 0) != 0) return "";
    for (const char* Key : {"id=\"", "name=\"", "id='", "name='"}) {
        const size_t At = Lower.find(Key);
        if (At == std::string::npos) continue;
        const size_t From = At + std::strlen(Key);
        // The last character of Key is the opening quote, so the value ends at the next quote of
        // the same kind. An empty or unclosed value lets the next key be tried.
        const size_t To = Html.find(Key[std::strlen(Key) - 1], From);
        if (To != std::string::npos && To > From) return Html.substr(From, To - From);
    }
    return "";
}

// Turns the cmark tree into blocks and runs. Blocks recurses through the containers and calls
// Inlines for the text in them. One reader serves one document, because the footnote count carries
// on from block to block.
class TReader {
  public:
    explicit TReader(int LineOffset) : Offset(LineOffset) {}

    // Flattens nested inline nodes into a flat list appended to Out. Flags and Link are handed
    // down and each level adds its own, so strong text inside emphasis comes out as a run with
    // both rfEmph and rfStrong.
    void Inlines(cmark_node* Parent, uint8_t Flags, const std::string& Link,
                 std::vector<TRun>& Out) {
        for (cmark_node* N = cmark_node_first_child(Parent); N; N = cmark_node_next(N)) {
            const int Line = cmark_node_get_start_line(N) + Offset;
            switch (cmark_node_get_type(N)) {
            case CMARK_NODE_TEXT:
                Out.push_back({TRun::rkText, Literal(N), Flags, Link, "", Line});
                break;
            // A line end in the source becomes a space; without it the words on both sides would
            // run together.
            case CMARK_NODE_SOFTBREAK:
                Out.push_back({TRun::rkText, " ", Flags, Link, "", Line});
                break;
            case CMARK_NODE_LINEBREAK:
                Out.push_back({TRun::rkBreak, "", Flags, Link, "", Line});
                break;
            case CMARK_NODE_CODE:
                Out.push_back({TRun::rkText, Literal(N), uint8_t(Flags | rfCode), Link, "", Line});
                break;
            case CMARK_NODE_EMPH:
                Inlines(N, uint8_t(Flags | rfEmph), Link, Out);
                break;
            case CMARK_NODE_STRONG:
                Inlines(N, uint8_t(Flags | rfStrong), Link, Out);
                break;
            case CMARK_NODE_LINK: {
                const char* U = cmark_node_get_url(N);
                Inlines(N, Flags, U ? U : "", Out);
                break;
            }
            case CMARK_NODE_IMAGE: {
                const char* U = cmark_node_get_url(N);
                // The alternative text is gathered from the image's children without flags or
                // link, and only their text runs count. The run keeps the picture's own address in
                // Text and the surrounding link in Link, so a linked picture has both.
                std::vector<TRun> AltRuns;
                Inlines(N, 0, "", AltRuns);
                TRun R{TRun::rkImage, U ? U : "", Flags, Link, "", Line};
                for (const TRun& A : AltRuns)
                    if (A.Kind == TRun::rkText) R.Alt += A.Text;
                Out.push_back(R);
                break;
            }
            // The literal is the note's number, which matches the Text of the bkNotes block made
            // in Blocks.
            case CMARK_NODE_FOOTNOTE_REFERENCE:
                Out.push_back({TRun::rkFootnote, Literal(N), Flags, Link, "", Line});
                break;
            // Apart from named anchors, inline tags are dropped. Text between two tags is a node
            // of its own and stays.
            case CMARK_NODE_HTML_INLINE: {
                const std::string A = HtmlAnchor(Literal(N));
                if (!A.empty()) Out.push_back({TRun::rkAnchor, A, Flags, Link, "", Line});
                break;
            }
            // An unknown inline node passes its children through unchanged, so its text is not
            // lost.
            default:
                if (TypeOf(N) == "strikethrough")
                    Inlines(N, uint8_t(Flags | rfStrike), Link, Out);
                else
                    Inlines(N, Flags, Link, Out);
            }
        }
    }

    // Appends one block for each child it recognises. Inside the switch, break leads to the push
    // at the end of the loop, while continue goes to the next sibling and drops the node with its
    // children.
    void Blocks(cmark_node* Parent, std::vector<TBlock>& Out) {
        for (cmark_node* N = cmark_node_first_child(Parent); N; N = cmark_node_next(N)) {
            TBlock B;
            B.Line = cmark_node_get_start_line(N) + Offset;
            const std::string Type = TypeOf(N);
            switch (cmark_node_get_type(N)) {
            case CMARK_NODE_HEADING: {
                B.Kind = TBlock::bkHeading;
                B.Level = cmark_node_get_heading_level(N);
                Inlines(N, 0, "", B.Runs);
                // A trailing {#name} names the anchor.
                if (!B.Runs.empty() && B.Runs.back().Kind == TRun::rkText) {
                    std::string& T = B.Runs.back().Text;
                    const size_t Open = T.rfind("{#");
                    if (Open != std::string::npos && !T.empty() && T.back() == '}') {
                        // In "Intro {#start}" Open is 6 and the size 14, so 5 characters from
                        // index 8 give "start". The text is then cut at the brace and its trailing
                        // spaces go, leaving "Intro".
                        B.Anchor = T.substr(Open + 2, T.size() - Open - 3);
                        T.erase(Open);
                        while (!T.empty() && T.back() == ' ')
                            T.pop_back();
                    }
                }
                // Also reached for an empty {#}. Code in the heading counts towards the anchor, as
                // it is a text run too.
                if (B.Anchor.empty()) {
                    std::string Plain;
                    for (const TRun& R : B.Runs)
                        if (R.Kind == TRun::rkText) Plain += R.Text;
                    B.Anchor = HeadingAnchor(Plain);
                }
                break;
            }
            case CMARK_NODE_PARAGRAPH:
                Inlines(N, 0, "", B.Runs);
                // A picture that is alone in its paragraph becomes a block of its own, also when
                // it is wrapped in a link or emphasis, since Inlines has flattened those. Any
                // other run beside it keeps it inline.
                if (B.Runs.size() == 1 && B.Runs[0].Kind == TRun::rkImage)
                    B.Kind = TBlock::bkPicture;
                break;
            case CMARK_NODE_CODE_BLOCK:
                B.Kind = TBlock::bkCode;
                B.Text = Literal(N);
                break;
            case CMARK_NODE_BLOCK_QUOTE:
                B.Kind = TBlock::bkQuote;
                Blocks(N, B.Children);
                break;
            case CMARK_NODE_LIST:
                B.Kind = TBlock::bkList;
                B.Ordered = cmark_node_get_list_type(N) == CMARK_ORDERED_LIST;
                B.Start = cmark_node_get_list_start(N);
                Blocks(N, B.Children);
                break;
            case CMARK_NODE_ITEM:
                B.Kind = TBlock::bkItem;
                Blocks(N, B.Children);
                break;
            case CMARK_NODE_THEMATIC_BREAK:
                B.Kind = TBlock::bkRule;
                break;
            case CMARK_NODE_FOOTNOTE_DEFINITION:
                B.Kind = TBlock::bkNotes;
                // The library numbers references by their first use and
                // lists the definitions in that order, giving a reference
                // its number as its text.
                B.Text = std::to_string(++Definitions);
                Blocks(N, B.Children);
                break;
            // Raw HTML blocks yield nothing, not even the anchors they may contain.
            case CMARK_NODE_HTML_BLOCK:
                continue;
            default:
                if (Type == "table") {
                    B.Kind = TBlock::bkTable;
                    const uint16_t Cols = cmark_gfm_extensions_get_table_columns(N);
                    const uint8_t* A = cmark_gfm_extensions_get_table_alignments(N);
                    // Without alignment data each column gets 0, so Align has one entry per column
                    // either way.
                    for (uint16_t I = 0; I < Cols; ++I)
                        B.Align.push_back(A ? A[I] : 0);
                    for (cmark_node* Row = cmark_node_first_child(N); Row;
                         Row = cmark_node_next(Row)) {
                        std::vector<std::vector<TRun>> Cells;
                        for (cmark_node* C = cmark_node_first_child(Row); C;
                             C = cmark_node_next(C)) {
                            Cells.emplace_back();
                            // The header row is stored as an ordinary row; it differs only in that
                            // its runs start with rfStrong.
                            Inlines(
                                C, cmark_gfm_extensions_get_table_row_is_header(Row) ? rfStrong : 0,
                                "", Cells.back());
                        }
                        B.Rows.push_back(std::move(Cells));
                    }
                } else {
                    continue;
                }
            }
            Out.push_back(std::move(B));
        }
    }

  private:
    int Offset;
    int Definitions = 0;
};

} // namespace

// Lowercases letters, turns spaces into "-" and drops other ASCII punctuation: "Part 1: Start!"
// becomes "part-1-start". Bytes from 0x80 up are kept, so UTF-8 characters stay whole. Equal
// headings give equal anchors; nothing is added to tell them apart.
std::string HeadingAnchor(const std::string& Text) {
    std::string A;
    for (unsigned char C : Text) {
        if (C >= 0x80 || IsAsciiLetter(char(C)) || IsAsciiDigit(char(C)) || C == '-' || C == '_')
            A.push_back(LowerAscii(char(C)));
        else if (C == ' ')
            A.push_back('-');
    }
    return A;
}

// Takes a front matter off the top, if there is one, and stores its settings with their line
// numbers, then hands the remaining text to cmark and converts the tree. Faulty front matter
// throws ETypesetError with file and line.
TChapter ParseMarkdown(const std::string& Source, const std::string& File) {
    TChapter Ch;
    Ch.File = File;
    std::string Text = Source;
    int Offset = 0;
    // Front matter counts only when "---" is the very first line. A text that opens with it must
    // therefore also close it, or the parse ends in the error below.
    if (Text.rfind("---\n", 0) == 0 || Text.rfind("---\r\n", 0) == 0) {
        size_t At = Text.find('\n') + 1;
        int Line = 2;
        bool Closed = false;
        while (At < Text.size()) {
            size_t End = Text.find('\n', At);
            if (End == std::string::npos) End = Text.size();
            std::string L = Text.substr(At, End - At);
            if (!L.empty() && L.back() == '\r') L.pop_back();
            // For a last line without a line end this is one past the size, which ends the loop
            // and is why the substr after it clamps At.
            At = End + 1;
            if (L == "---" || L == "...") {
                Closed = true;
                break;
            }
            const size_t Colon = L.find(':');
            // Empty lines and those starting with "#" are skipped. A line of blanks alone is not
            // empty and, having no colon, is an error.
            if (!L.empty() && L[0] != '#') {
                if (Colon == std::string::npos)
                    throw ETypesetError(File + ":" + std::to_string(Line) +
                                        ": a front-matter line needs \"key: value\"");
                // Blanks go first, then one pair of matching quotes, so blanks inside quotes are
                // kept: a value written as " x " in quotes retains both.
                auto Trim = [](std::string S) {
                    while (!S.empty() && (S.back() == ' ' || S.back() == '\t'))
                        S.pop_back();
                    size_t F = 0;
                    while (F < S.size() && (S[F] == ' ' || S[F] == '\t'))
                        ++F;
                    S.erase(0, F);
                    if (S.size() >= 2 && (S[0] == '"' || S[0] == '\'') && S.back() == S[0])
                        S = S.substr(1, S.size() - 2);
                    return S;
                };
                // The line is split at its first colon, so "title: A: B" gives the key "title" and
                // the value "A: B". Repeated keys are all kept, in file order.
                Ch.Settings.push_back(
                    {LowerCaseAscii(Trim(L.substr(0, Colon))), {Trim(L.substr(Colon + 1)), Line}});
            }
            ++Line;
        }
        if (!Closed) throw ETypesetError(File + ":1: the front matter has no closing \"---\"");
        Offset = Line - 1;
        Text = Text.substr(std::min(At, Text.size()));
    }
    // Must come before the lookups below, which find only registered extensions. Calling it again
    // for the next chapter does no harm.
    cmark_gfm_core_extensions_ensure_registered();
    std::unique_ptr<cmark_parser, TParserDeleter> P(
        cmark_parser_new(CMARK_OPT_FOOTNOTES | CMARK_OPT_SMART));
    // An extension that is not found is passed over silently; its syntax then comes through as
    // plain text.
    for (const char* Ext : {"table", "strikethrough"})
        if (cmark_syntax_extension* E = cmark_find_syntax_extension(Ext))
            cmark_parser_attach_syntax_extension(P.get(), E);
    cmark_parser_feed(P.get(), Text.data(), Text.size());
    // Declared after P, so the tree is freed before the parser. The blocks hold their own strings
    // and do not need it afterwards.
    std::unique_ptr<cmark_node, TDocDeleter> Doc(cmark_parser_finish(P.get()));
    TReader R(Offset);
    R.Blocks(Doc.get(), Ch.Blocks);
    return Ch;
}

// Random pages for checks that hold whatever the markup: words that no
// other word contains ("w<number>", then q's, then "_"), pictures left,
// right and inline, and tags of blocks, lists, tables, captions, floats
// and preformatted text, opened and closed in any order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Builds pseudo-random HTML from a seed and checks that text taken from such a page still holds
// each word once. Page draws its choices through Next, which advances the one shared seed, so
// successive pages from one object continue a single sequence. It also reports how many words it
// wrote, numbered from 0. CountWords adds the words found in a text to a vector indexed by those
// numbers, and Miscounted then describes the entries that are not 1.
class TRandomPages {
  public:
    explicit TRandomPages(unsigned seed) : seed_(seed) {}

    unsigned Next(unsigned n) {
        // Unsigned arithmetic wraps on overflow, which this generator relies on. The low bits of
        // such a sequence repeat quickly, so the result comes from bit 16 up: seed 1 becomes
        // 1103527590, shifted 16838, and Next(10) gives 8. n must not be 0.
        seed_ = seed_ * 1103515245u + 12345u;
        return (seed_ >> 16) % n;
    }

    struct TPage {
        std::string Html;
        // Words is also the size a count vector needs to have a slot for every word of the page.
        int Words = 0, Pictures = 0;
    };

    TPage Page() {
        static const char* const kTags[] = {"<b>",
                                            "</b>",
                                            "<br>",
                                            "<p>",
                                            "<li>",
                                            "<ul>",
                                            "</ul>",
                                            "<ol>",
                                            "</ol>",
                                            "<center>",
                                            "</center>",
                                            "<table><tr><td>",
                                            "</td><td>",
                                            "<tr><td colspan=2>",
                                            "<td rowspan=2>",
                                            "</table>",
                                            "<font size=7>",
                                            "</font>",
                                            "<pre>",
                                            "</pre>",
                                            "<hr>",
                                            "<nobr>",
                                            "</nobr>",
                                            "<h2>",
                                            "</h2>",
                                            "<dl><dt>",
                                            "<dd>",
                                            "</dl>",
                                            "<blockquote>",
                                            "</blockquote>",
                                            "<div align=right>",
                                            "</div>",
                                            "<a href=x>",
                                            "</a>",
                                            "<i>",
                                            "<sup>",
                                            "</sup>",
                                            "<table align=right><tr><td>",
                                            "<td nowrap>",
                                            "<p align=justify>",
                                            "<th>",
                                            "<caption>",
                                            "&nbsp;",
                                            "<!-- c -->"};
        static const char* const kAligns[] = {"left", "right", "middle", "top", ""};
        TPage page;
        // Between 3 and 42 pieces; n is drawn once, before the first piece.
        for (unsigned k = 0, n = 3 + Next(40); k < n; ++k) {
            // Of ten values, 0 makes a picture, 1 to 4 a tag and 5 to 9 a word.
            unsigned r = Next(10);
            if (r == 0) {
                page.Html += "<img src=" + std::string(1 + Next(12), 'x') +
                             " align=" + kAligns[Next(5)] + (Next(2) ? " border=2" : "") +
                             (Next(3) == 0 ? " hspace=4" : "") + ">";
                ++page.Pictures;
            } else if (r < 5) {
                // The count follows the table, so a tag can be added there alone, though that
                // changes the pages a seed gives.
                page.Html += kTags[Next(sizeof kTags / sizeof *kTags)];
            } else {
                // The closing underscore keeps "w1_" from being found inside "w12_", and up to
                // seven q's vary the width.
                page.Html += "w" + std::to_string(page.Words++) + std::string(Next(8), 'q') + "_";
            }
            // One time in three no space follows, so neighbouring pieces touch.
            if (Next(3)) page.Html += ' ';
        }
        return page;
    }

    // Counts each word of a page that text holds into counts (one per word).
    static void CountWords(std::string_view text, std::vector<int>& counts) {
        for (size_t p = 0; (p = text.find('w', p)) != std::string_view::npos; ++p) {
            size_t e = p + 1;
            while (e < text.size() && text[e] >= '0' && text[e] <= '9')
                ++e;
            // A w with no digit after it is no word, and std::stoul would throw on the empty
            // string.
            if (e > p + 1) {
                size_t k = std::stoul(std::string(text.substr(p + 1, e - p - 1)));
                // Numbers beyond the vector are ignored. Counts are added to what is there, so
                // several texts can be summed, but the caller must start from zeroes.
                if (k < counts.size()) ++counts[k];
            }
        }
    }

    // The words not counted exactly once, with their counts; empty when all were.
    static std::string Miscounted(const std::vector<int>& counts) {
        std::string out;
        // A lost word shows as 0 and a repeated one as 2 or more: counts of 1, 0, 2 give " w1 0
        // times; w2 2 times;".
        for (size_t k = 0; k < counts.size(); ++k)
            if (counts[k] != 1)
                out += " w" + std::to_string(k) + " " + std::to_string(counts[k]) + " times;";
        return out;
    }

  private:
    unsigned seed_;
};

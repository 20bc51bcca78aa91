// Era-typical pages of a chosen size for the benchmarks: a heading, font
// tags, paragraphs with links and entities, a floated picture, lists and a
// table per section, repeated until the size is reached.
#pragma once

#include <string>

// Builds the page by appending whole numbered sections to a fixed head, then closes the body.
// Length is tested only between sections, so the result runs past the requested size by up to a
// section plus the closing tags, and a size of 0 gives a page with no sections. Nothing is random:
// the same size gives the same text, which keeps runs comparable.
inline std::string MakeEraPage(size_t bytes) {
    std::string p = "<html><head><title>Chapter</title><style>p{margin:0.5em 0} "
                    ".note{color:#600}</style></head>"
                    "<body bgcolor=#FFFFF0 text=#000000 link=#0000CC>\n";
    int section = 0;
    while (p.size() < bytes) {
        ++section;
        std::string n = std::to_string(section);
        p.append("<h2><a name=s").append(n).append(">Section ").append(n);
        p.append("</a></h2>\n<font face=\"Verdana, Arial\" size=2>\n");
        p.append("<img src=pic")
            .append(n)
            .append(".gif align=right width=120 height=90 hspace=6 alt=\"Picture ");
        p.append(n).append("\">\n");
        for (int k = 0; k < 4; ++k)
            p.append("<p>It was the best of times, it was the worst of times, it was the age of "
                     "wisdom, it was the age of foolishness &mdash; <a href=\"page")
                .append(n)
                .append(".htm#top\">see here</a>, "
                        "<b>bold words</b> and <i>slanted ones</i>, with caf&eacute; and "
                        "na&iuml;ve spelt right.\n");
        // List items, like the paragraphs and table cells, have no end tags, so the parser must
        // work out where each one ends.
        p += "<ul><li>First point<li>Second point with <tt>code</tt><li>Third</ul>\n";
        p += "<table border=1 cellpadding=4 cellspacing=0 "
             "width=90%><tr><th>Name<th>Value<th>Notes</tr>\n";
        // The value column holds 0, 17, 34 and 51, the same in every section.
        for (int r = 0; r < 4; ++r)
            p.append("<tr><td>Row ")
                .append(std::to_string(r))
                .append("<td align=right>")
                .append(std::to_string(r * 17))
                .append("<td class=note>a short note that wraps in a narrow column</tr>\n");
        p += "</table></font>\n<hr>\n";
    }
    p += "</body></html>\n";
    return p;
}

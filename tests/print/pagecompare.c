/* pagecompare PRINTED.ppm PAGE.ppm SCALE OFFSET-X OFFSET-Y FAILED.ppm

   Checks a printed sheet (rendered from the printer's output at the
   printer's resolution) against the page the reader composes: the page,
   enlarged SCALE times by whole pixels, must cover the sheet from
   (OFFSET-X, OFFSET-Y), the printable area's corner, and the rest of the
   sheet must be blank paper.

   The printed picture is resampled on its way to paper, so an edge between
   two cells may land one device pixel early or late: a printed pixel
   matches when its colour is, within a small tolerance, that of the cell
   under it or under one of its eight neighbours (blank paper standing for
   the cells beyond the page). Any other pixel is a mismatch; FAILED.ppm
   then shows the sheet with the mismatches in red.

   Prints "mismatches=N size=WxH" and exits 0 when N is 0, 1 on a mismatch,
   2 on bad arguments or a picture that cannot be read. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { Tolerance = 24 };

typedef struct {
    int w, h;
    unsigned char* px; /* RGB, top row first */
} picture;

static int read_number(FILE* f, int* v) {
    int c = fgetc(f);
    while (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '#') {
        if (c == '#')
            while (c != '\n' && c != EOF)
                c = fgetc(f);
        c = fgetc(f);
    }
    if (c < '0' || c > '9') return 0;
    *v = 0;
    while (c >= '0' && c <= '9') {
        if (*v > 100000) return 0;
        *v = *v * 10 + (c - '0');
        c = fgetc(f);
    }
    return 1; /* the one white-space byte after the number is used up */
}

static int read_ppm(const char* name, picture* p) {
    FILE* f = fopen(name, "rb");
    int maxval = 0;
    size_t n;
    if (!f) return 0;
    if (fgetc(f) != 'P' || fgetc(f) != '6' || !read_number(f, &p->w) || !read_number(f, &p->h) ||
        !read_number(f, &maxval) || maxval != 255 || p->w <= 0 || p->h <= 0) {
        fclose(f);
        return 0;
    }
    n = (size_t)p->w * (size_t)p->h * 3;
    p->px = malloc(n);
    if (!p->px || fread(p->px, 1, n, f) != n) {
        fclose(f);
        return 0;
    }
    fclose(f);
    return 1;
}

static int close_to(const unsigned char* a, const unsigned char* b) {
    int i;
    for (i = 0; i < 3; ++i)
        if (abs(a[i] - b[i]) > Tolerance) return 0;
    return 1;
}

int main(int argc, char** argv) {
    static const unsigned char paper[3] = {255, 255, 255};
    picture sheet, page;
    int scale, ox, oy, x, y;
    long mismatches = 0;
    if (argc != 7 || (scale = atoi(argv[3])) <= 0) {
        fprintf(stderr,
                "usage: pagecompare PRINTED.ppm PAGE.ppm SCALE OFFSET-X OFFSET-Y FAILED.ppm\n");
        return 2;
    }
    ox = atoi(argv[4]);
    oy = atoi(argv[5]);
    if (!read_ppm(argv[1], &sheet) || !read_ppm(argv[2], &page)) {
        fprintf(stderr, "pagecompare: cannot read %s or %s as a binary PPM\n", argv[1], argv[2]);
        return 2;
    }
    for (y = 0; y < sheet.h; ++y)
        for (x = 0; x < sheet.w; ++x) {
            unsigned char* got = sheet.px + ((size_t)y * sheet.w + x) * 3;
            int dx, dy, ok = 0;
            for (dy = -1; dy <= 1 && !ok; ++dy)
                for (dx = -1; dx <= 1 && !ok; ++dx) {
                    int px = x + dx - ox, py = y + dy - oy;
                    const unsigned char* want = paper;
                    if (px >= 0 && py >= 0 && px < page.w * scale && py < page.h * scale)
                        want = page.px + ((size_t)(py / scale) * page.w + px / scale) * 3;
                    ok = close_to(got, want);
                }
            if (!ok) {
                ++mismatches;
                got[0] = 255;
                got[1] = got[2] = 0;
            }
        }
    printf("mismatches=%ld size=%dx%d\n", mismatches, sheet.w, sheet.h);
    if (mismatches > 0) {
        FILE* f = fopen(argv[6], "wb");
        if (f) {
            fprintf(f, "P6\n%d %d\n255\n", sheet.w, sheet.h);
            fwrite(sheet.px, 1, (size_t)sheet.w * sheet.h * 3, f);
            fclose(f);
        }
        return 1;
    }
    return 0;
}

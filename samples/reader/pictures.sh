#!/usr/bin/env bash
# Draws the sample book's pictures with ImageMagick (run by hand when one
# changes; the pictures are kept beside the text). Fonts: fonts-liberation.
set -euo pipefail
cd "$(dirname "$0")"
serif=/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf
serifb=/usr/share/fonts/truetype/liberation/LiberationSerif-Bold.ttf
sans=/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf
sansb=/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf

# The cover: dusk over a bookshelf, the title in the upper third.
convert -size 380x540 gradient:'#14213d-#3a506b' \
  \( -size 380x200 gradient:'#3a506b-#e9c46a' \) -geometry +0+340 -composite \
  -fill '#0b132b' -draw 'rectangle 0,430 380,540' \
  -fill '#fca311' -draw 'rectangle 40,360 62,430' -fill '#e76f51' -draw 'rectangle 64,350 84,430' \
  -fill '#2a9d8f' -draw 'rectangle 86,370 110,430' -fill '#e9c46a' -draw 'rectangle 112,340 128,430' \
  -fill '#f4f1de' -draw 'polygon 150,430 190,330 196,332 158,430' \
  -fill '#264653' -draw 'rectangle 200,356 226,430' -fill '#f4a261' -draw 'rectangle 228,346 246,430' \
  -fill '#8ab17d' -draw 'rectangle 248,362 276,430' -fill '#e63946' -draw 'rectangle 278,352 296,430' \
  -fill '#a8dadc' -draw 'rectangle 298,366 322,430' -fill '#fca311' -draw 'rectangle 324,344 340,430' \
  -fill '#f1faee' -draw 'circle 300,110 300,92' \
  -fill '#f1faee' -font "$serifb" -pointsize 40 -gravity north -annotate +0+150 'Making Books' \
  -font "$serif" -pointsize 26 -annotate +0+200 'with Pagorix' \
  -font "$sans" -pointsize 14 -fill '#e9c46a' -annotate +0+250 'An illustrated guide' \
  -font "$sans" -pointsize 12 -fill '#f1faee' -gravity south -annotate +0+40 'The Pagorix Workshop' \
  cover.png

# From Markdown to a book: three boxes and two arrows.
convert -size 300x110 xc:white -stroke '#264653' -strokewidth 2 -fill '#f1faee' \
  -draw 'roundrectangle 4,30 84,80 8,8' -draw 'roundrectangle 110,30 190,80 8,8' \
  -draw 'roundrectangle 216,30 296,80 8,8' \
  -fill '#264653' -draw 'line 86,55 106,55' -draw 'polygon 108,55 100,50 100,60' \
  -draw 'line 192,55 212,55' -draw 'polygon 214,55 206,50 206,60' -stroke none \
  -font "$sans" -pointsize 12 -annotate +22+60 'book.md' -annotate +115+52 'pagorix-' \
  -annotate +122+68 'pack' -annotate +230+60 'Book.exe' \
  -font "$serif" -pointsize 11 -fill '#6c757d' -annotate +14+100 'your text' \
  -annotate +114+100 'one command' -annotate +216+100 'one program' \
  workflow.png

# The parts of a page: margins, the column, lines and the number band.
convert -size 240x300 xc:'#fdfcf7' -stroke '#adb5bd' -fill none -draw 'rectangle 0,0 239,299' \
  -stroke '#e63946' -draw 'rectangle 28,26 212,262' -stroke none -fill '#ced4da' \
  -draw 'rectangle 30,34 210,40' -draw 'rectangle 30,46 210,52' -draw 'rectangle 30,58 210,64' \
  -draw 'rectangle 30,70 210,76' -draw 'rectangle 30,82 150,88' -draw 'rectangle 42,98 210,104' \
  -draw 'rectangle 30,110 210,116' -draw 'rectangle 30,122 210,128' -draw 'rectangle 30,134 210,140' \
  -draw 'rectangle 30,146 120,152' -fill '#a8dadc' -draw 'rectangle 60,164 180,214' -fill '#ced4da' \
  -draw 'rectangle 30,226 210,232' -draw 'rectangle 30,238 210,244' -draw 'rectangle 30,250 170,256' \
  -fill '#264653' -font "$sans" -pointsize 10 -annotate +114+284 '12' \
  -fill '#e63946' -annotate +88+18 'top margin' -annotate +84+297 'number band' \
  -annotate +86+194 'picture' \
  anatomy.png

# Two ways to break the same lines: greedy and total fit.
convert -size 300x150 xc:white -font "$sans" -pointsize 11 -fill '#264653' \
  -annotate +6+14 'first fit' -annotate +160+14 'total fit' -fill '#ced4da' \
  -draw 'rectangle 6,24 40,32' -draw 'rectangle 44,24 90,32' -draw 'rectangle 94,24 140,32' \
  -draw 'rectangle 6,40 30,48' -draw 'rectangle 80,40 140,48' \
  -draw 'rectangle 6,56 60,64' -draw 'rectangle 64,56 100,64' -draw 'rectangle 104,56 140,64' \
  -draw 'rectangle 6,72 70,80' \
  -draw 'rectangle 160,24 190,32' -draw 'rectangle 198,24 240,32' -draw 'rectangle 248,24 294,32' \
  -draw 'rectangle 160,40 204,48' -draw 'rectangle 212,40 236,48' -draw 'rectangle 244,40 294,48' \
  -draw 'rectangle 160,56 200,64' -draw 'rectangle 208,56 250,64' -draw 'rectangle 258,56 294,64' \
  -draw 'rectangle 160,72 224,80' \
  -fill '#e63946' -draw 'rectangle 32,40 78,48' -fill '#6c757d' -pointsize 10 \
  -annotate +6+104 'a wide gap where the' -annotate +6+118 'next word would not fit' \
  -annotate +160+104 'the looseness spread' -annotate +160+118 'over the paragraph' \
  breaking.png

# A field of colour, for the pictures chapter.
convert -size 600x360 plasma:'#2a9d8f-#e9c46a' -blur 0x2 \
  -fill '#264653' -draw 'polygon 0,360 0,250 120,200 260,260 420,190 600,240 600,360' \
  -fill '#1b2f38' -draw 'polygon 0,360 0,300 180,270 340,310 600,280 600,360' \
  -quality 88 landscape.jpg

# The reader's hidden controls, drawn over a page.
convert -size 260x180 xc:'#fdfcf7' -stroke '#adb5bd' -fill none -draw 'rectangle 0,0 259,179' \
  -stroke none -fill '#ced4da' -draw 'rectangle 70,40 200,44' -draw 'rectangle 70,52 200,56' \
  -draw 'rectangle 70,64 200,68' -draw 'rectangle 70,76 160,80' \
  -fill '#457b9d' -draw 'polygon 0,179 0,130 49,179' -draw 'polygon 259,179 259,130 210,179' \
  -draw 'rectangle 6,6 50,26' -draw 'rectangle 6,30 16,40' -draw 'rectangle 6,44 16,54' -draw 'rectangle 6,58 16,68' \
  -draw 'rectangle 218,6 236,24' -draw 'rectangle 238,6 256,24' -draw 'rectangle 250,34 256,120' \
  -fill '#e63946' -draw 'rectangle 249,60 257,72' \
  -fill '#264653' -font "$sans" -pointsize 9 -annotate +22+72 'print, turn, back' \
  -annotate +60+170 'previous' -annotate +170+170 'next' -annotate +160+18 'minimise, close' \
  -annotate +190+110 'slider' -annotate +56+18 'information' \
  controls.png

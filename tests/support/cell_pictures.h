// Cell codes of the ground drawn as rows of text, for the ground tests and
// the level benchmark.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

// The codes of rows of text (row 0 first) into cells, stride codes a row:
// '.' earth (0), 'x' rock (128), 'o' a closed pocket (31), 'c' a dug cell
// with every side closed and the pocket bit (16), '*' dug with its sides
// open toward dug neighbours and the border (1 toward the row before, 2
// the row after, 4 the column before, 8 the column after; an isolated one
// is a closed pocket, 31).
inline void PictureCellCodes(const std::vector<std::string>& rows, uint32_t* cells, int stride)
{
    int h = (int)rows.size(), w = (int)rows[0].size();
    auto at = [&](int x, int y) { return rows[(size_t)y][(size_t)x]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t code = 0;
            char ch = at(x, y);
            if (ch == 'x')
                code = 128;
            else if (ch == 'o')
                code = 31;
            else if (ch == 'c')
                code = 16;
            else if (ch == '*') {
                if (y == 0 || at(x, y - 1) == '*')
                    code |= 1;
                if (y == h - 1 || at(x, y + 1) == '*')
                    code |= 2;
                if (x == 0 || at(x - 1, y) == '*')
                    code |= 4;
                if (x == w - 1 || at(x + 1, y) == '*')
                    code |= 8;
                if (code == 0)
                    code = 31;
            }
            cells[y * stride + x] = code;
        }
}

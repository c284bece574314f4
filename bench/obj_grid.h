// A generated OBJ model for the reader benchmarks: a grid of w x h quads,
// two triangles each, every corner with position, texture and normal
// indices, in one "# object" section.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>

inline void WriteObjGrid(const std::string& path, int w, int h) {
  std::ofstream out(path);
  char line[160];
  out << "# object grid\n";
  for (int y = 0; y <= h; y++)
    for (int x = 0; x <= w; x++) {
      std::snprintf(line, sizeof(line), "v %.6f %.6f %.6f\n", x * 0.01, y * 0.01, 0.001 * ((x * 7 + y * 3) % 11));
      out << line;
    }
  for (int y = 0; y <= h; y++)
    for (int x = 0; x <= w; x++) {
      std::snprintf(line, sizeof(line), "vt %.6f %.6f 0.000000\n", double(x) / w, double(y) / h);
      out << line;
    }
  for (int i = 0; i < (w + 1) * (h + 1); i++) out << "vn 0.000000 0.000000 1.000000\n";
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const int a = y * (w + 1) + x + 1, b = a + 1, c = a + w + 1, d = c + 1;
      std::snprintf(line, sizeof(line), "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, d, d, d);
      out << line;
      std::snprintf(line, sizeof(line), "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, d, d, d, c, c, c);
      out << line;
    }
}

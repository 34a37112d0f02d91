#pragma once
// Internal to the layer: the file of the face Qt shows a font in, found
// through the desktop's font configuration (fontconfig) on a thread of its
// own, so that reading the configuration goes on beside the fetch and the
// printer list.
//
//   WindowFace face({"Courier New", 9.75, false});   // starts looking
//   ...
//   if (const FontFile* f = face.file()) ...         // waits; null: Qt draws
//
// Qt asks the configuration for the family, weight and slant, and takes the
// best match; so does this. The face is given only when the layer's own
// layout can stand in for Qt's with it: a TrueType file of one face, fixed
// pitch, its heights from hhea with no line gap, its cap height in OS/2,
// hinted slightly or not at
// all (so that Qt lays it out in its design metrics, face_metrics.h).

#include <optional>
#include <string>
#include <thread>

#include "print/font_file.h"

namespace pel::print {

class WindowFace {
 public:
  WindowFace(std::string family, bool bold);
  ~WindowFace();
  WindowFace(const WindowFace&) = delete;
  WindowFace& operator=(const WindowFace&) = delete;

  const FontFile* file();
  // The family the configuration matched (for the PDF's font name when the
  // file names none).
  const std::string& family();

 private:
  void find();
  void wait();

  std::string m_family;
  bool m_bold;
  std::thread m_thread;
  std::optional<FontFile> m_file;
  std::string m_matched;
};

}  // namespace pel::print

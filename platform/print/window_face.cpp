/*
 * Looks up a font's file through fontconfig on a background thread and keeps it only if its format
 * and metrics pass a set of tests. The constructor starts the search; file() and family() join the
 * thread before they read what it wrote, so the results need no lock.
 */
#include "print/window_face.h"

#include <fontconfig/fontconfig.h>

#include <cstring>

namespace pel::print {

WindowFace::WindowFace(std::string family, bool bold) : m_family(std::move(family)), m_bold(bold) {
  try {
    // Started in the body, once every member is built: find() writes members declared after
    // m_thread. If no thread can be had, the search runs here and the constructor takes that long.
    m_thread = std::thread([this] { find(); });
  } catch (const std::system_error&) {
    find();
  }
}

WindowFace::~WindowFace() { wait(); }

void WindowFace::wait() {
  if (m_thread.joinable()) m_thread.join();
}

const FontFile* WindowFace::file() {
  wait();
  return m_file ? &*m_file : nullptr;
}

// Can be set while file() is null: the name is stored before the file is read and tested. Without
// a match it stays empty.
const std::string& WindowFace::family() {
  wait();
  return m_matched;
}

void WindowFace::find() {
  if (!FcInit()) return;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(m_family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, m_bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return;
  FcChar8* path = nullptr;
  FcChar8* format = nullptr;
  FcChar8* family = nullptr;
  int index = 0;
  // These values stand when the match says nothing of hinting, and they let the face through.
  FcBool hinting = FcTrue;
  int hintStyle = FC_HINT_SLIGHT;
  FcPatternGetBool(match, FC_HINTING, 0, &hinting);
  FcPatternGetInteger(match, FC_HINT_STYLE, 0, &hintStyle);
  const bool designMetrics = !hinting || hintStyle == FC_HINT_NONE || hintStyle == FC_HINT_SLIGHT;
  if (designMetrics && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
      (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch || index == 0) &&
      FcPatternGetString(match, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
      std::strcmp(reinterpret_cast<const char*>(format), "TrueType") == 0) {
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch) {
      m_matched = reinterpret_cast<const char*>(family);
    }
    std::optional<FontFile> file = FontFile::read(reinterpret_cast<const char*>(path));
    if (file && file->fixedPitch() && !file->usesTypoMetrics() && file->lineGap() == 0 && file->capHeight() > 0) {
      m_file = std::move(file);
    }
  }
  // `path`, `format` and `family` belong to the match, so it is freed last.
  FcPatternDestroy(match);
}

}  // namespace pel::print

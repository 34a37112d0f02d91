#pragma once
// Internal to the layer: the file a job's pages are written to, made private
// to the user in the temporary folder (TMPDIR, else /tmp) and removed when
// the job has been handed over, every write checked: a full disk never
// leaves a cut file that looks whole.
//
//   JobFile file;
//   if (!file.open()) ... file.noRoom(), file.reason(), JobFile::folder()
//   pdf.finish(file, ...);
//   if (!file.finish()) ... file.noRoom(), file.reason()
//   submit(file.path())

#include <string>
#include <string_view>

#include "print/plain_pdf.h"

namespace pel::print {

class JobFile : public PdfOut {
 public:
  JobFile() = default;
  ~JobFile() override;
  JobFile(const JobFile&) = delete;
  JobFile& operator=(const JobFile&) = delete;

  // The temporary folder, as Qt names it (TMPDIR cleaned, else /tmp).
  static std::string folder();

  bool open();
  void write(std::string_view bytes) override;
  // Writes what is held back; whether every byte reached the file.
  bool finish();

  const std::string& path() const { return m_path; }
  bool noRoom() const { return m_noRoom; }
  const std::string& reason() const { return m_reason; }

 private:
  void flush();
  void failed(int error);

  int m_fd = -1;
  std::string m_path;
  std::string m_held;
  bool m_failed = false;
  bool m_noRoom = false;
  std::string m_reason;
};

}  // namespace pel::print

#ifndef KORVANE_PREPARE_PREPAREDFILES_H
#define KORVANE_PREPARE_PREPAREDFILES_H

#include <string>

#include "prepare/RepeatedPairs.h"
#include "prepare/VertexLabels.h"

namespace korvane::prepare {

// The three files of a prepared network: OUTPUT (NAME.txt), and beside it
// NAME.vertices.tsv and NAME.conf (NAME is OUTPUT without ".txt";
// format/PreparedSet.h).
struct OutputNames {
    std::string network;
    std::string vertices;
    std::string configuration;

    static OutputNames of(const std::string& output);
};

// Throws OutputError when the directory of the files does not exist, is not
// a directory or cannot be written into, or when one of the files would
// replace the input or is a directory.
void checkOutputLocation(const OutputNames& names, const std::string& input);

// Writes the network file (format/NetworkFile.h: N, then
// "sender<TAB>receiver<TAB>sign" per tie), the vertex table
// (format/VertexTable.h) and a configuration for mode 0 that names the
// network file by its absolute path (format/ConfigurationKeys.h) and records
// the other two files (format/PreparedSet.h). Each is written to a temporary
// file beside it (format/AtomicWrite.h); once all three are complete they
// are renamed into place, the configuration first and flushed to the disk
// with its rename before the others. On a failure before that
// none is renamed and the temporary files are removed; a failure after it
// says that the readers refuse the files until the next preparation.
// Throws OutputError.
void writePreparedFiles(const OutputNames& names, const PreparedNetwork& network,
                        const VertexLabels& labels, const std::string& input);

}  // namespace korvane::prepare

#endif

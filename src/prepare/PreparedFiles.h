#ifndef KORVANE_PREPARE_PREPAREDFILES_H
#define KORVANE_PREPARE_PREPAREDFILES_H

#include <string>

#include "prepare/RepeatedPairs.h"
#include "prepare/VertexLabels.h"

namespace korvane::prepare {

// The three files of a prepared network: OUTPUT (NAME.txt), and beside it
// NAME.vertices.tsv and NAME.conf (NAME is OUTPUT without ".txt").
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

// Writes the network file (N, then "sender<TAB>receiver<TAB>value" per tie,
// vertices from 0), the vertex table ("index<TAB>label" after a header line;
// a label holding a tab, a line end or a double quote is quoted as in RFC
// 4180) and a configuration for mode 0 that names the network file by its
// absolute path and records the other two files (format/PreparedSet.h).
// Each is written to a temporary file beside it; once all three are
// complete they are renamed into place, the configuration first and flushed
// to the disk with its rename before the others. On a failure before that
// none is renamed and the temporary files are removed; a failure after it
// says that the readers refuse the files until the next preparation.
// Throws OutputError.
void writePreparedFiles(const OutputNames& names, const PreparedNetwork& network,
                        const VertexLabels& labels, const std::string& input);

}  // namespace korvane::prepare

#endif

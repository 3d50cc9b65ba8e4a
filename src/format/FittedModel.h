#ifndef KORVANE_FORMAT_FITTEDMODEL_H
#define KORVANE_FORMAT_FITTEDMODEL_H

#include <string>
#include <vector>

// The fitted model file that the bootstrap (mode 2) draws its samples from,
// which korvane-summary fitted makes from a best-model file of modes 0 and 1
// (and korvane-study for its bootstrap): seven lines,
//
//   1  N                    the number of vertices
//   2  K                    the number of classes
//   3  alpha_0 ... alpha_K-1            the class proportions, summing to 1
//   4  excessTrustTheta_0 ... _K-1      the excess-trust parameters
//   5  negDenTheta          the negative-density parameter
//   6  negRecTheta          the negative-reciprocity parameter
//   7  posRecTheta          the positive-reciprocity parameter
//
// the fields of a line separated by tabs, every line ended by "\n". Lines 3
// to 7 are laid out as the parameter lines of a bootstrap estimate
// (parameters<s>.txt, after its bound line). The reader takes the first K
// fields of lines 3 and 4 and the first field of the others, and ignores
// what follows them (a trailing tab, for one).

namespace korvane {
namespace fitted_model {

inline constexpr char kSeparator = '\t';
// The separator as the reader of the file is given it.
inline constexpr const char* kSeparatorText = "\t";

// The lines, numbered from 1.
enum Line {
    kVertexCountLine = 1,
    kClassCountLine,
    kClassProportionsLine,
    kExcessTrustLine,
    kNegativeDensityLine,
    kNegativeReciprocityLine,
    kPositiveReciprocityLine
};
inline constexpr int kLineCount = kPositiveReciprocityLine;

// The values of a file as the text of their fields.
struct Fields {
    std::string numOfVertices;
    std::string numOfClasses;
    std::vector<std::string> alpha;
    std::vector<std::string> excessTrustTheta;
    std::string negDenTheta;
    std::string negRecTheta;
    std::string posRecTheta;
};

// The fields separated by tabs.
inline std::string joined(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += kSeparator;
        line += fields[i];
    }
    return line;
}

// The file's text, each value copied as its text gives it.
inline std::string text(const Fields& fields) {
    return fields.numOfVertices + "\n" + fields.numOfClasses + "\n" + joined(fields.alpha) + "\n" +
           joined(fields.excessTrustTheta) + "\n" + fields.negDenTheta + "\n" + fields.negRecTheta +
           "\n" + fields.posRecTheta + "\n";
}

}  // namespace fitted_model
}  // namespace korvane

#endif

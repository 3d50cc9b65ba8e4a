#include "model/DataTypes.h"

#include <iostream>

#include "util/Console.h"

namespace korvane {

void printDoubleVector2TextFile(const DoubleVector& vector, std::ofstream& outputFile) {
    if (vector.empty()) return;
    for (size_t i = 0; i + 1 < vector.size(); ++i) outputFile << vector[i] << "\t";
    outputFile << vector.back();
}

void printDoubleVector(const char* message, const DoubleVector& vector) {
    console() << message << std::endl;
    for (double value : vector) console() << value << "\t";
    console() << std::endl;
}

}  // namespace korvane

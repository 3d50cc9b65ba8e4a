// korvane-summary: turns the result files of korvane into answers, the ICL
// table for choosing the number of classes, the bootstrap standard errors
// and the expected ties between the classes of a fitted model.

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "summary/SummaryCommands.h"

namespace {

const char* const USAGE =
    "usage: korvane-summary icl [--svg FILE] OUTDIR\n"
    "       korvane-summary bootstrap [--fitted FITTED] [--svg FILE] ESTDIR [ESTDIR ...]\n"
    "       korvane-summary blocks [--suffix K_I_E] [--svg FILE] OUTDIR\n"
    "\n"
    "icl        one row per result-file set (K_iterations_Esteps) of an estimation\n"
    "           output directory: runs, best lower bound, ICL, runs at the best,\n"
    "           the row with the highest ICL, rows needing more starts; with run\n"
    "           tables (runs_K_I_E.tsv) also runs converged, whether the best run\n"
    "           converged, the spread of the bounds, whether the best run is marked\n"
    "bootstrap  per parameter of the parameters<s>.txt files of one or more\n"
    "           estimates directories: n, mean, standard error, 2.5 % and 97.5 %\n"
    "           percentiles; with --fitted the generating value and the bias; with\n"
    "           refits.tsv the shares of refits converged, marked, and extreme\n"
    "blocks     per ordered pair of classes of a best model (by default the one\n"
    "           with the highest ICL): the expected shares of positive, negative\n"
    "           and returned ties\n"
    "--svg FILE also draw the ICL and every run's bound against K, a histogram\n"
    "           per parameter, or the K x K shares beside the class sizes\n"
    "\n"
    "Tables go to standard output as tab-separated text, messages to standard\n"
    "error. Exit status: 0 success, 1 bad or missing input file or unwritable\n"
    "chart, 2 bad command line.\n";

int usageError(const std::string& message) {
    std::cerr << "korvane-summary: " << message << "\n" << USAGE;
    return korvane::SUMMARY_USAGE_ERROR;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << USAGE;
        return korvane::SUMMARY_OK;
    }
    if (argc < 2) return usageError("no subcommand");
    const std::string command = argv[1];
    if (command != "icl" && command != "bootstrap" && command != "blocks")
        return usageError("unknown subcommand '" + command + "'");

    std::string svgPath;
    std::string fittedPath;
    std::string suffix;
    std::vector<std::string> directories;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool takesValue = argument == "--svg" ||
                                (command == "bootstrap" && argument == "--fitted") ||
                                (command == "blocks" && argument == "--suffix");
        if (takesValue) {
            if (i + 1 >= argc)
                return usageError(argument +
                                  (argument == "--suffix" ? " needs K_I_E" : " needs a file name"));
            (argument == "--svg" ? svgPath : argument == "--suffix" ? suffix : fittedPath) =
                argv[++i];
        } else if (argument.size() > 1 && argument[0] == '-') {
            return usageError("unknown option '" + argument + "'");
        } else {
            directories.push_back(argument);
        }
    }

    if (command == "icl") {
        if (directories.size() != 1) return usageError("icl takes one output directory");
        korvane::IclOptions options;
        options.outputDirectory = directories[0];
        options.svgPath = svgPath;
        return korvane::runIclSummary(options, std::cout, std::cerr);
    }
    if (command == "blocks") {
        if (directories.size() != 1) return usageError("blocks takes one output directory");
        korvane::BlocksOptions options;
        options.outputDirectory = directories[0];
        options.suffix = suffix;
        options.svgPath = svgPath;
        return korvane::runBlocksSummary(options, std::cout, std::cerr);
    }
    if (directories.empty()) return usageError("bootstrap needs at least one estimates directory");
    korvane::BootstrapOptions options;
    options.estimateDirectories = directories;
    options.fittedModelPath = fittedPath;
    options.svgPath = svgPath;
    return korvane::runBootstrapSummary(options, std::cout, std::cerr);
}

// korvane-summary: turns the result files of korvane into answers: the ICL
// table for choosing the number of classes, the bootstrap standard errors,
// the expected ties between the classes of a fitted model, the class
// memberships and parameters of the best models, and the fitted model file
// that mode 2 reads.

#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "summary/GofCommand.h"
#include "summary/SummaryCommands.h"
#include "summary/TextFields.h"

namespace {

// Printed whole in two places: by --help on standard output, and by usageError on standard error
// below its message. The options named here are listed again in OPTIONS and read by name in main,
// so a new option has to be entered in all three; text added here alone does not make main accept
// it.
const char* const USAGE =
    "usage: korvane-summary icl [--svg FILE [--name NAME]] OUTDIR\n"
    "       korvane-summary bootstrap [--fitted FITTED] [--svg FILE [--name NAME]] ESTDIR [ESTDIR "
    "...]\n"
    "       korvane-summary blocks [--suffix K_I_E] [--network NETWORK] [--svg FILE [--name NAME]] "
    "OUTDIR\n"
    "       korvane-summary members [--suffix S] [--vertices NAME.vertices.tsv] OUTDIR\n"
    "       korvane-summary params [--suffix S] OUTDIR\n"
    "       korvane-summary fitted BESTMODEL > FITTED\n"
    "       korvane-summary gof [--svg FILE [--name NAME]] NETWORK SAMPLES_DIR\n"
    "\n"
    "icl        one row per result-file set (K_iterations_Esteps) of an estimation\n"
    "           output directory: runs, best lower bound, ICL, runs at the best,\n"
    "           the row with the highest ICL, rows needing more starts; with run\n"
    "           tables (runs_K_I_E.tsv) also runs converged, whether the best run\n"
    "           converged, the spread of the bounds, whether the best run is marked\n"
    "bootstrap  per parameter of the parameters<s>.txt files of one or more\n"
    "           estimates directories: n, mean, standard error, 2.5 % and 97.5 %\n"
    "           percentiles; with --fitted the generating value and the bias; with\n"
    "           refits.tsv the shares of refits converged, marked, and extreme,\n"
    "           and on standard error the shares whose classes were reordered\n"
    "           to the generating ones or match them weakly\n"
    "blocks     per ordered pair of classes of a best model (by default the\n"
    "           default study): the expected shares of positive, negative and\n"
    "           returned ties; with --network, the network file fitted, also the\n"
    "           ordered vertex pairs and, per sign, the observed and expected ties\n"
    "           and the residual (observed - expected) / sqrt(expected), every\n"
    "           vertex in its most probable class\n"
    "--svg FILE also draw the ICL and every run's bound against K, a histogram\n"
    "           per parameter, or the K x K shares beside the class sizes\n"
    "--name NAME\n"
    "           the network's name before the chart's title (icl and blocks take\n"
    "           the network of OUTDIR/study.tsv without it; --name '' gives none)\n"
    "members    one row per vertex of the best model bestModel_S.txt (--suffix S,\n"
    "           by default the default study): index, label (from --vertices,\n"
    "           else the index), most probable class, its probability, and the\n"
    "           probability of every class\n"
    "params     the parameters and best bound of every best model of OUTDIR (or\n"
    "           of study S alone), one row each: suffix, K, parameter, value;\n"
    "           standard error names the default study\n"
    "fitted     the seven-line fitted model file of mode 2 (N, K, alpha, thetas,\n"
    "           negDen, negRec, posRec) made from a best-model file\n"
    "gof        goodness of fit: per statistic of the network (tie counts, dyad\n"
    "           census, signed triangles and triads, degree, received-sign-sum\n"
    "           and shared-partner distributions by value or bin) the observed\n"
    "           value, the mean, 2.5 % and 97.5 % quantiles of the samples\n"
    "           Y_<s>.txt of SAMPLES_DIR (drawn by mode 2) and a two-sided Monte\n"
    "           Carlo p-value\n"
    "\n"
    "The default study of OUTDIR, without --suffix: the chosen K of its study.tsv,\n"
    "else its only study, else the one with the highest ICL; standard error says\n"
    "which and why.\n"
    "\n"
    "Tables go to standard output as tab-separated text, messages to standard\n"
    "error. Exit status: 0 success, 1 bad or missing input file or unwritable\n"
    "output, 2 bad command line.\n";

// Prints and returns the status but does not end the program: callers write "return
// usageError(...)", and a call without the return would go on with a command line already refused.
int usageError(const std::string& message) {
    std::cerr << "korvane-summary: " << message << "\n" << USAGE;
    return korvane::SUMMARY_USAGE_ERROR;
}

// The options that take a value, by subcommand.
const std::map<std::string, std::set<std::string>> OPTIONS = {
    {"icl", {"--svg", "--name"}},
    {"bootstrap", {"--fitted", "--svg", "--name"}},
    {"blocks", {"--suffix", "--svg", "--name", "--network"}},
    {"members", {"--suffix", "--vertices"}},
    {"params", {"--suffix"}},
    {"fitted", {}},
    {"gof", {"--svg", "--name"}},
};

}  // namespace

// Works in three steps: the loop sorts the arguments into option values and operands by the
// subcommand's entry in OPTIONS, the checks on the chart name follow, and then the branch of the
// subcommand fills its options structure and returns the status of its run function. The streams
// are handed on, so tables and messages stay apart.
int main(int argc, char** argv) {
    // Help is recognised only as the first argument: "icl --help" reaches the loop below and is
    // refused as an unknown option of icl.
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << USAGE;
        return korvane::SUMMARY_OK;
    }
    // Has to come before argv[1] is made into a string: without arguments that pointer is null.
    if (argc < 2) return usageError("no subcommand");
    const std::string command = argv[1];
    // The iterator is kept because the loop below asks the same entry for its options. Refusing
    // unknown names here is also what lets the end of main take "fitted" without testing for it.
    const auto known = OPTIONS.find(command);
    if (known == OPTIONS.end()) return usageError("unknown subcommand '" + command + "'");

    // Reading with values[...] gives an empty string for an option left out, the same as for one
    // given as ''. Where the two differ, count or find has to be asked first, since values[...]
    // also inserts the key it reads.
    std::map<std::string, std::string> values;
    std::vector<std::string> operands;
    // For "icl --svg a.svg out", --svg at 2 takes a.svg and moves i to 3, the loop moves it to 4,
    // and out becomes the operand. Options may therefore stand before, between or after the
    // operands.
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (known->second.count(argument) != 0) {
            // The argument after an option is its value whatever it looks like; only the end of
            // the command line counts as a missing value.
            if (i + 1 >= argc)
                return usageError(argument + (argument == "--suffix" ? " needs a suffix K_I_E"
                                              : argument == "--name" ? " needs a name ('' for none)"
                                                                     : " needs a file name"));
            // Only the option's name is compared, so repeating it with the same value is refused
            // too.
            if (values.count(argument) != 0) return usageError(argument + " is given twice");
            values[argument] = argv[++i];
        } else if (argument.size() > 1 && argument[0] == '-') {
            // A lone "-" and an empty argument are too short to be options and become operands. No
            // marker ends the options, so a path that begins with a dash has to be written as
            // ./-name.
            return usageError("unknown option '" + argument + "' for " + command);
        } else {
            // The order of the command line is kept, and gof relies on it: network first, samples
            // directory second.
            operands.push_back(argument);
        }
    }

    // Asks whether --svg was given, not whether its value holds text. Subcommands without these
    // two options cannot get here with either one set, because the loop has refused them.
    if (values.count("--name") != 0 && values.count("--svg") == 0)
        return usageError("--name titles the chart: give --svg FILE too");
    korvane::ChartName name;
    // Keeps "--name ''", which asks for a title without a name, apart from no --name at all. It
    // has to be set before the next line, whose lookup inserts the key and would make count return
    // 1.
    name.given = values.count("--name") != 0;
    name.name = values["--name"];
    // Runs for every subcommand, with or without --name, so an empty name has to count as
    // showable.
    if (!korvane::isShowableText(name.name))
        return usageError("--name: " + korvane::quotedText(name.name) +
                          " holds a control character or is not UTF-8 text, which a chart's "
                          "title cannot show");

    // Here and in the branches below, an svgPath left empty stands for an option not given.
    if (command == "icl") {
        if (operands.size() != 1) return usageError("icl takes one output directory");
        korvane::IclOptions options;
        options.outputDirectory = operands[0];
        options.svgPath = values["--svg"];
        options.name = name;
        return korvane::runIclSummary(options, std::cout, std::cerr);
    }
    if (command == "bootstrap") {
        // The one subcommand with an open number of operands: every directory given is passed on,
        // in order.
        if (operands.empty()) return usageError("bootstrap needs at least one estimates directory");
        korvane::BootstrapOptions options;
        options.estimateDirectories = operands;
        options.fittedModelPath = values["--fitted"];
        options.svgPath = values["--svg"];
        options.name = name;
        return korvane::runBootstrapSummary(options, std::cout, std::cerr);
    }
    if (command == "blocks") {
        if (operands.size() != 1) return usageError("blocks takes one output directory");
        korvane::BlocksOptions options;
        options.outputDirectory = operands[0];
        options.suffix = values["--suffix"];
        options.svgPath = values["--svg"];
        options.name = name;
        // find tells an absent option from an empty one without inserting the key, so networkPath
        // is set only when a file was named.
        const auto network = values.find("--network");
        if (network != values.end() && network->second.empty())
            return usageError("--network needs a file name");
        if (network != values.end()) options.networkPath = network->second;
        return korvane::runBlocksSummary(options, std::cout, std::cerr);
    }
    if (command == "members") {
        if (operands.size() != 1) return usageError("members takes one output directory");
        // An empty suffix in the options means the default study, so an explicit '' (an unset
        // shell variable, say) would pick that study without a word. count goes first because
        // values[...] inserts the key.
        if (values.count("--suffix") != 0 && values["--suffix"].empty())
            return usageError("--suffix needs a suffix K_I_E");
        korvane::MembersOptions options;
        options.outputDirectory = operands[0];
        options.suffix = values["--suffix"];
        options.vertexTablePath = values["--vertices"];
        return korvane::runMembersSummary(options, std::cout, std::cerr);
    }
    if (command == "params") {
        if (operands.size() != 1) return usageError("params takes one output directory");
        // Without a suffix the table covers every best model, so an explicit '' is refused rather
        // than widened from one study to all of them.
        if (values.count("--suffix") != 0 && values["--suffix"].empty())
            return usageError("--suffix needs a suffix K_I_E");
        korvane::ParamsOptions options;
        options.outputDirectory = operands[0];
        options.suffix = values["--suffix"];
        return korvane::runParamsSummary(options, std::cout, std::cerr);
    }
    if (command == "gof") {
        if (operands.size() != 2)
            return usageError("gof takes a network file and a samples directory");
        korvane::GofOptions options;
        options.networkPath = operands[0];
        options.samplesDirectory = operands[1];
        options.svgPath = values["--svg"];
        options.name = name;
        return korvane::runGofSummary(options, std::cout, std::cerr);
    }
    // Only "fitted" is left at this point. A subcommand added to OPTIONS without a branch of its
    // own above would fall through to here and run as fitted.
    if (operands.size() != 1) return usageError("fitted takes one best-model file");
    korvane::FittedOptions options;
    options.bestModelPath = operands[0];
    return korvane::runFittedModel(options, std::cout, std::cerr);
}

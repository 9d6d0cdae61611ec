/*
 * Turns the page's field texts into a computed run and the texts shown for it. parseInput reads
 * each field into a shell::Run and hands that over only when no field failed; otherwise the caller
 * gets the errors. computePage takes over such a run, computes its channels and collects code,
 * rejections, warnings and summary, after which formatDownload can render the run it returns. No
 * state is kept between calls.
 */
#include "page_session.h"

#include <algorithm>
#include <string_view>

#include "pipeline/compute.h"
#include "pipeline/validation.h"
#include "shell/double_fre.h"
#include "shell/number_text.h"

namespace gclkgamma::web {
namespace {

using shell::parseSingle;

std::string trimmed(std::string_view text) { return std::string(shell::trimBlanks(text)); }

// Holds a reference to the text and a pointer to the target, so it must not outlive the input or
// the run; parseInput builds each one as a temporary for a single call.
struct Int32Field {
    const char *key;
    const char *label;
    const std::string &text;
    int32_t *target;
};

// An integer field, with the tool's messages for its option.
void readInt32(const Int32Field &field, std::vector<FieldError> &errors) {
    const std::string text = trimmed(field.text);
    if (text.empty()) {
        errors.push_back({field.key, std::string(field.label) + " is missing"});
        return;
    }
    // The tool's reader and messages; a frequency is whole hertz.
    const shell::Int32Text read = shell::readInt32(text);
    if (!read.value) {
        // Matches "frameFre" and "refreshFre" but not "gclk", "mergeBit" or "delta", so only
        // frequencies get the hertz hint.
        const bool hertz = std::string_view(field.key).ends_with("Fre");
        errors.push_back({field.key, std::string(field.label) + ": " + read.error +
                                         (hertz ? shell::wholeHertzHint(text) : std::string{})});
    } else {
        *field.target = *read.value;
    }
}

}  // namespace

ParseResult parseInput(const PageInput &input) {
    ParseResult out;
    shell::Run run;
    std::vector<FieldError> &errors = out.errors;

    // The tool takes exactly these four texts for --double-fre.
    const std::string doubleFreText = trimmed(input.doubleFre);
    // A filled doubleFre wins: the gclk text is then not read at all, so even an unreadable one
    // gives no error.
    if (!doubleFreText.empty()) {
        if (const std::optional<int32_t> multiple = shell::doubleFreFromText(doubleFreText)) {
            run.setDoubleFre(*multiple);
        } else {
            errors.push_back({"doubleFre", "Double frequency: '" + doubleFreText +
                                               "' is not one of " + shell::kDoubleFreList});
        }
    } else {
        readInt32({"gclk", "GCLK", input.gclk, &run.gclk}, errors);
    }
    // Reading goes on after a failure, so one call reports every bad field together.
    readInt32({"frameFre", "Frame frequency", input.frameFre, &run.frameFre}, errors);
    readInt32({"refreshFre", "Refresh frequency", input.refreshFre, &run.refreshFre}, errors);
    readInt32({"mergeBit", "Merge bit", input.mergeBit, &run.mergeBit}, errors);
    readInt32({"delta", "Delta", input.delta, &run.delta}, errors);

    const std::vector<std::string> parts = shell::splitList(input.gamma);
    // "2.2,2.4,2.6" makes three channels in that order, while "2.2,2.4" is refused with "has 2
    // values".
    if (parts.size() != 1 && parts.size() != 3) {
        errors.push_back({"gamma", "Gamma: '" + trimmed(input.gamma) + "' has " +
                                       std::to_string(parts.size()) +
                                       " values; give one, or three (red,green,blue)"});
    } else {
        for (const std::string &part : parts) {
            const std::optional<float> value = parseSingle(part);
            if (!value) {
                errors.push_back({"gamma", "Gamma: '" + part + "' is not a number"});
                // One gamma error is enough; channels already added are dropped with the run, as
                // errors is no longer empty.
                break;
            }
            shell::Channel channel;
            channel.gamma = *value;
            channel.gammaText = part;
            run.channels.push_back(std::move(channel));
        }
    }
    if (errors.empty()) {
        out.run = std::move(run);
    }
    return out;
}

PageResult computePage(shell::Run run) {
    PageResult page;
    shell::computeRun(run);
    for (std::size_t i = 0; i < run.channels.size(); ++i) {
        const int32_t code = run.channels[i].code;
        // Keeps the first failure: channel codes 0, 5, 7 leave page.code at 5.
        if (page.code == kOk) {
            page.code = code;
        }
        // Accepted channels add an empty string, so rejections[i] stays paired with channels[i].
        page.rejections.push_back(code == kOk ? std::string{} : shell::rejectionText(run, i));
    }
    page.errorText = errorText(page.code);
    for (const std::string &line : shell::warnings(run)) {
        page.warnings.push_back("warning: " + line);
    }
    page.summary = shell::formatSummary(run);
    // Moved last, because the warnings and the summary above still read run.
    page.run = std::move(run);
    return page;
}

shell::Channel computeChannel(const Settings &settings) {
    shell::Channel channel;
    channel.gamma = settings.gamma;
    channel.code = computeTables(settings, channel.tables);
    return channel;
}

shell::Rendered formatDownload(const shell::Run &run, const shell::FormatOptions &options) {
    return shell::render(run, options);
}

std::optional<shell::Format> downloadFormat(const std::string &name) {
    // Every format of the tool but the aligned table, which is for reading.
    const std::optional<shell::Format> format = shell::formatNamed(name);
    // An unknown name leaves format empty, which compares unequal to kTable and is returned empty
    // as well.
    return format == shell::Format::kTable ? std::nullopt : format;
}

}  // namespace gclkgamma::web

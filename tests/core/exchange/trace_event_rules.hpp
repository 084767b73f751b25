/*
 * Parses a document's text and collects one line for each broken rule. Problems of the whole
 * document come first: text that does not parse, a root that is not an object or a missing event
 * array end the check at once, because the event loop needs that array. After that, findings
 * accumulate, and one event can add several lines. Within an event the phase decides which further
 * rules apply, so an event without a known phase is left early.
 */
#pragma once

// The rules of the Trace Event Format (JSON object form) that a trace viewer relies on, checked on a
// document's text. Each broken rule gives one line naming the event; an empty list means the document
// keeps them all.

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

namespace pv::test {

inline std::vector<std::string> traceEventRuleViolations(const std::string& text) {
    std::vector<std::string> out;
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        return {std::string("not JSON: ") + e.what()};
    }
    if (!doc.is_object()) return {"the document is not an object"};
    if (!doc.contains("traceEvents") || !doc["traceEvents"].is_array()) return {"no traceEvents array"};
    // The whole JSON value is compared, so a number or null is reported here as well as a wrong
    // string.
    if (doc.contains("displayTimeUnit") && doc["displayTimeUnit"] != "ms" && doc["displayTimeUnit"] != "ns")
        out.push_back("displayTimeUnit is neither ms nor ns");
    if (doc.contains("metadata") && !doc["metadata"].is_object()) out.push_back("metadata is not an object");

    static const std::set<std::string> phases{"B", "E", "X", "i", "I", "C", "b", "n", "e", "s", "t", "f",
                                              "P", "N", "O", "D", "M", "V", "v", "R", "c", "(", ")"};
    static const std::set<std::string> metadataNames{"process_name", "process_labels", "process_sort_index",
                                                     "thread_name", "thread_sort_index"};
    std::size_t index = 0;
    for (const auto& event : doc["traceEvents"]) {
        // The counter advances before the checks below can skip an element, so the number stays
        // the zero-based position in the array.
        const std::string at = "event " + std::to_string(index++) + ": ";
        if (!event.is_object()) {
            out.push_back(at + "not an object");
            continue;
        }
        if (!event.contains("name") || !event["name"].is_string()) out.push_back(at + "no text name");
        // The format makes the category optional, but viewers that group or filter by it drop or break on
        // events without one.
        if (!event.contains("cat") || !event["cat"].is_string() || event["cat"].get<std::string>().empty())
            out.push_back(at + "no category");
        // Later rules branch on ph, so the event is left here when it has no usable one. Case
        // matters: "X" is in the set and "x" is not.
        if (!event.contains("ph") || !event["ph"].is_string() ||
            !phases.contains(event["ph"].get<std::string>())) {
            out.push_back(at + "no known phase");
            continue;
        }
        const std::string ph = event["ph"];
        // is_number_integer accepts negative whole numbers but neither 1.0 nor "1".
        for (const char* id : {"pid", "tid"})
            if (!event.contains(id) || !event[id].is_number_integer())
                out.push_back(at + id + " is not an integer");
        if (ph != "M" && (!event.contains("ts") || !event["ts"].is_number()))
            out.push_back(at + "no numeric ts");
        if (event.contains("args") && !event["args"].is_object()) out.push_back(at + "args is not an object");
        if (ph == "C") {
            // empty() is true for null and for {}, so both count as a counter without values, like
            // a missing args.
            if (!event.contains("args") || event["args"].empty())
                out.push_back(at + "counter without values");
            else
                for (const auto& [series, value] : event["args"].items())
                    if (!value.is_number())
                        out.push_back(at + "counter series " + series + " is not a number");
        }
        if (ph == "M") {
            if (!metadataNames.contains(event.value("name", std::string())))
                out.push_back(at + "unknown metadata event");
            else if (event["name"] == "process_name" &&
                     !(event.contains("args") && event["args"].contains("name") &&
                       event["args"]["name"].is_string()))
                out.push_back(at + "process_name without a text args.name");
        }
        // An instant event without s passes; a present s must equal one of the three strings.
        if ((ph == "i" || ph == "I") && event.contains("s") && event["s"] != "g" && event["s"] != "p" &&
            event["s"] != "t")
            out.push_back(at + "instant scope is not g, p or t");
    }
    return out;
}

} // namespace pv::test

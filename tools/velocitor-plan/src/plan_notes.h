// The notes of a plan: the places where the ramp does something a script
// author would not expect from the arguments alone.
#ifndef VELOCITOR_PLAN_PLAN_NOTES_H
#define VELOCITOR_PLAN_PLAN_NOTES_H

#include <string>
#include <vector>

namespace velocitor::plan {

struct RampPlan;

// A note: a stable kind for programs reading the JSON, and the sentence.
struct Note {
    std::string kind;
    std::string text;
};

std::vector<Note> WriteNotes(const RampPlan& plan);

}  // namespace velocitor::plan

#endif  // VELOCITOR_PLAN_PLAN_NOTES_H

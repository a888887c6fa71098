/*
 * Maps each dog command to its raw value, its German words, its animation and its timing, and
 * computes the chance that a dog obeys. Apart from fromString, which searches the raw values of
 * toString, the functions are independent lookups without shared state. A new command needs an
 * entry in allCases and a case in the switches.
 */
#include "kit/props/DogCommand.h"

#include "kit/core/Clamp.h"

namespace px::dogCommand {

std::string_view toString(DogCommand c) {
    switch (c) {
    case DogCommand::sit:
        return "sit";
    case DogCommand::down:
        return "down";
    case DogCommand::paw:
        return "paw";
    case DogCommand::beg:
        return "beg";
    case DogCommand::rollOver:
        return "rollOver";
    }
    return "sit";
}

// Comparing against toString keeps both directions in step. The match is exact, so "rollOver" is
// found and "rollover" is not.
std::optional<DogCommand> fromString(std::string_view s) {
    for (auto c : allCases)
        if (toString(c) == s)
            return c;
    return std::nullopt;
}

std::string_view title(DogCommand c) {
    switch (c) {
    case DogCommand::sit:
        return "Sitz!";
    case DogCommand::down:
        return "Platz!";
    case DogCommand::paw:
        return "Pfote!";
    case DogCommand::beg:
        return "Männchen!";
    case DogCommand::rollOver:
        return "Rolle!";
    }
    return "";
}

std::string_view status(DogCommand c) {
    switch (c) {
    case DogCommand::sit:
        return "Sitzt";
    case DogCommand::down:
        return "Macht Platz";
    case DogCommand::paw:
        return "Gibt Pfote";
    case DogCommand::beg:
        return "Macht Männchen";
    case DogCommand::rollOver:
        return "Rollt sich";
    }
    return "";
}

AnimKind pose(DogCommand c) {
    switch (c) {
    case DogCommand::sit:
        return AnimKind::idle;
    case DogCommand::down:
        return AnimKind::loaf;
    case DogCommand::paw:
        return AnimKind::swat;
    case DogCommand::beg:
        return AnimKind::beg;
    case DogCommand::rollOver:
        return AnimKind::roll;
    }
    return AnimKind::idle;
}

std::optional<AnimKind> after(DogCommand c) {
    if (c == DogCommand::rollOver)
        return AnimKind::shake;
    return std::nullopt;
}

std::optional<std::pair<double, double>> seconds(DogCommand c) {
    switch (c) {
    case DogCommand::sit:
        return std::pair{4.0, 8.0};
    case DogCommand::down:
        return std::pair{6.0, 12.0};
    case DogCommand::beg:
        return std::pair{2.0, 3.0};
    // Paw and rollOver end up here, as would a new command without its own case.
    default:
        return std::nullopt;
    }
}

// Affection raises the chance and curiosity above 0.5 lowers it. For inputs within 0...1 it runs
// from 0.475 (affection 0, curiosity 1) to 0.975 (affection 1, curiosity 0), so the clamp matters
// only for inputs beyond that range.
double obeys(double affection, double curiosity) {
    return clampInto(0.55 + 0.35 * affection - 0.15 * (curiosity - 0.5), 0, 1);
}

} // namespace px::dogCommand

#include "app/onboarding/StagePet.h"

namespace px {

namespace {
StagePet defaultCat(std::size_t index) {
    auto& cats = CatProfile::defaults();
    StagePet p;
    if (index < cats.size()) {
        p.id = cats[index].id;
        p.cat = cats[index];
    }
    return p;
}
} // namespace

StagePet StagePet::nelo() {
    return defaultCat(0);
}
StagePet StagePet::trixa() {
    return defaultCat(1);
}
StagePet StagePet::wumbi() {
    return defaultCat(2);
}

StagePet StagePet::dogOf(const std::string& breed) {
    return StagePet{breed, std::nullopt, breed, true};
}

} // namespace px

/*
 * Turns the pets on the desktop into one captioned picture. snap() picks a focus pet, cuts a
 * region around it, keeps the visible pets whose windows touch that region, has them drawn and
 * mounted, then hands the result on to be saved, copied and shown. It reaches the outside through
 * its collaborators, so the order of the steps is fixed here and their effects are not.
 * liveScene() keeps no state: it collects the windows, props and pets that the renderer draws.
 */
#include "app/menu/PhotoStudio.h"

#include "app/items/Prop.h"
#include "app/items/PropManager.h"
#include "app/pet/Cat.h"
#include "app/world/SunSpot.h"
#include "app/world/World.h"

namespace px {

void PhotoStudio::snap() {
    std::vector<Cat*> visible;
    for (Cat* pet : c_.pets())
        if (!pet->isOutside && !pet->view().isHidden())
            visible.push_back(pet);
    // Read once, so that the focus, the region and the caption work from the same scale and hour.
    const PhotoBooth::Facts facts = c_.facts();
    Cat* focus = PhotoBooth::focus(visible, c_.random, facts);
    if (!focus) {
        if (c_.beep)
            c_.beep();
        return;
    }
    const Rect region = PhotoBooth::region(focus->pos, facts.scale);
    std::vector<Cat*> shot;
    for (Cat* pet : visible)
        if (pet->window().frame().intersects(region))
            shot.push_back(pet);
    const std::string caption = PhotoBooth::caption(*focus, shot, c_.random, facts);
    const PixelImagePtr picture = PhotoBooth::render(c_.scene(region, shot, *focus));
    if (!picture)
        return;
    const PixelImagePtr polaroid = c_.polaroid ? c_.polaroid(*picture, caption) : nullptr;
    if (!polaroid)
        return;
    // Saved before the toast, which takes the path. A failed save does not stop the photo: it is
    // still copied and shown, with no file.
    std::optional<std::filesystem::path> file = c_.save ? c_.save(*polaroid) : std::nullopt;
    if (c_.copy)
        c_.copy(*polaroid);
    if (c_.shutter)
        c_.shutter();
    if (c_.toast)
        c_.toast(polaroid, std::move(file));
    if (c_.note)
        c_.note("photo: " + caption);
}

PhotoBooth::Scene PhotoStudio::liveScene(const Live& live, const Rect& region, const std::vector<Cat*>& shot,
                                         const Cat& focus, double scale, double hour) {
    PhotoBooth::Scene scene;
    scene.region = region;
    scene.scale = scale;
    scene.hour = hour;
    scene.floorY = live.world.floorY(focus.pos.x, focus.pos.y + 1);
    if (live.sun)
        if (PixelImagePtr sun = live.sun->picture())
            scene.sun = PhotoBooth::Layer{sun, live.sun->frame()};

    // Windows come from the pets standing on them, one entry a pet: two pets on one window add it
    // twice.
    for (const Cat* pet : shot) {
        if (pet->support.kind != Support::Kind::platform)
            continue;
        const std::uint32_t w = pet->support.windowID;
        std::optional<Rect> frame;
        if (w == World::dockWindowID) {
            if (live.world.dock)
                frame = live.world.dock->rect;
        } else if (auto window = live.world.window(w)) {
            frame = window->frame;
        }
        auto platform = live.world.platforms.find(w);
        if (!frame || platform == live.world.platforms.end())
            continue;
        scene.windows.push_back({*frame, platform->second.y});
    }

    if (live.props)
        for (PropKind kind : propKind::allCases) {
            Prop* prop = live.props->prop(kind);
            if (!prop)
                continue;
            SpriteFramePtr frame = prop->currentFrame();
            if (!frame)
                continue;
            // Width of the prop's first frame, or 30 without one; propPlace() gets it beside the
            // current frame's own size.
            const int w0 = prop->frames.empty() || !prop->frames.front() ? 30 : prop->frames.front()->width();
            scene.props.push_back({frame->image(true), PhotoBooth::propPlace(prop->body.pos, scale, w0, frame->width(),
                                                                        frame->height())});
        }

    for (Cat* pet : shot) {
        SpriteFramePtr frame = pet->shownFrame();
        if (!frame)
            continue;
        const PixelImagePtr image = frame->image(pet->facingRight);
        if (!image)
            continue;
        // The window gives the corner, the scale gives the size: at scale 2 the pet is drawn 64 x
        // 64, whatever the window measures.
        const Rect f = pet->window().frame();
        scene.pets.push_back({{image, {f.x, f.y, 32 * scale, 32 * scale}}, pet->inBox});
    }
    if (live.items)
        live.items(scene);
    return scene;
}

} // namespace px

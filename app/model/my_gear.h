#pragma once
// The photographer's own gear: the names to show for their cameras and
// lenses in place of what the camera records.

class PhotoBasicEntity;

class MyGear {
public:
    // Sets the entity's shown names from the entries that match its camera
    // and lens. Safe on any thread: the table is not changed.
    void applyTo(PhotoBasicEntity &entity) const;
};

#pragma once
// What the object models ask of the session that owns them. The session of
// the open calibration (a layer above) implements it, so that the models,
// the model manager and the list models stay below it and can be tested
// over a session made in code. GUI thread only.

namespace vorncom {
class Ecu;
}

class ModelManager;

class ObjectModelSession {
public:
    // The ECU session object the models follow: the calibration they read
    // and write, its change signals and its comms; null when there is none.
    virtual vorncom::Ecu* ecu() const = 0;
    // The session's model manager; null while it is being made or taken
    // apart.
    virtual ModelManager* modelManager() const = 0;

protected:
    ~ObjectModelSession() = default;
};

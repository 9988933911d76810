// The module is the subsystems' archive, linked whole; its exports are
// declared in control/exports.h.

#pragma once
// The script class Wizard, the class of a running wizard's global "wizard":
// Window's members (its native is the wizard's page) and the wizard's own:
// navigation, closing with an exit code, vetoes of its events, the button
// enable overrides, help, and listeners of its events ("back", "next",
// "finish", "cancel", "help", "custom", "close" with the exit code, "step"
// with the new step's script ID). GUI thread.

namespace jscript {

// Registers "Wizard" (idempotent); the native is a vorn::UserWizardPanel
// given as a vorn::GuardedObject, anything else makes no object.
void registerWizardScriptClass();

}  // namespace jscript

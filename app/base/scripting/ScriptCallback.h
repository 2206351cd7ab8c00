#pragma once
// A script function kept by native code as a plain callable (a view's
// refresh timer, a stored handler): calling it calls the function in the
// context it was made in with null as receiver and no arguments. What it
// throws goes to the error window, never to the native caller. Copies share
// one handle on the function, released with the last copy. Called after its
// context has ended, it runs nothing and reports "Invalid context". GUI
// thread: the callable runs on the isolate's thread only.

#include "framework/core/String.h"

#include <v8.h>

#include <functional>

namespace jscript {

class Context;

std::function<void()> JSFunctionToStdFunction(Context& context, v8::Local<v8::Function> function);
// The same with one text argument, handed to the function as a string.
std::function<void(const vorn::String&)> JSFunctionToStdFunction1(Context& context, v8::Local<v8::Function> function);

}  // namespace jscript

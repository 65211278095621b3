// What a form publishes to its description: the fields that nested objects fill and the methods
// that events name. A form declares these in a small table, by name.
#pragma once

#include <cstddef>
#include <string_view>

#include "vcl/types.h"

class TControl;

struct TPublishedField {
  const char* name;
  const char* className;
  TControl* (*create)(TForm& form);  // makes the component and stores it in the field
  void (*clear)(TForm& form);        // empties the field again when loading fails
};

enum class TEventKind { Notify, Close };

struct TPublishedMethod {
  const char* name;
  TEventKind kind;
  void (*notify)(TForm& form, TObject* sender);
  void (*close)(TForm& form, TObject* sender, TCloseAction& action);
};

struct TPublishedTable {
  const TPublishedField* fields;
  size_t fieldCount;
  const TPublishedMethod* methods;
  size_t methodCount;
};

// Helpers that turn members into table entries.
template <class Form, class Component, Component* Form::*Field>
TControl* CreatePublishedField(TForm& form) {
  auto* component = new Component(form);
  static_cast<Form&>(form).*Field = component;
  return component;
}

template <class Form, class Component, Component* Form::*Field>
void ClearPublishedField(TForm& form) {
  static_cast<Form&>(form).*Field = nullptr;
}

template <class Form, class Component, Component* Form::*Field>
constexpr TPublishedField PublishField(const char* name, const char* className) {
  return {name, className, &CreatePublishedField<Form, Component, Field>,
          &ClearPublishedField<Form, Component, Field>};
}

template <class Form, void (Form::*Method)(TObject*)>
constexpr TPublishedMethod PublishNotify(const char* name) {
  return {name, TEventKind::Notify,
          [](TForm& form, TObject* sender) { (static_cast<Form&>(form).*Method)(sender); },
          nullptr};
}

template <class Form, void (Form::*Method)(TObject*, TCloseAction&)>
constexpr TPublishedMethod PublishClose(const char* name) {
  return {name, TEventKind::Close, nullptr, [](TForm& form, TObject* sender, TCloseAction& action) {
            (static_cast<Form&>(form).*Method)(sender, action);
          }};
}

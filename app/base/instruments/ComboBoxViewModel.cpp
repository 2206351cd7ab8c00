#include "app/base/instruments/ComboBoxViewModel.h"

#include "app/base/scripting/ScriptContext.h"

#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

#include <deque>

using vorn::String;

ComboBoxViewModelItemTraits::ComboBoxViewModelItemTraits() {
    auto& column = addColumn(String());
    column.displayTextFunction = [](const ComboBoxViewModelItemPtr& item) { return item ? item->text : String(); };
}

String ComboBoxViewModelItemTraits::getDisplayText(const ComboBoxViewModelItemPtr& item, int) const {
    return item ? item->text : String();
}

ComboBoxViewModel::~ComboBoxViewModel() {
    // The handles go before the rows' owner forgets the isolate.
    for (ComboBoxViewModelItemPtr& item : items)
        if (item) item->value.Reset();
    m_array.Reset();
}

void ComboBoxViewModel::setItems(v8::Local<v8::Context> context, v8::Local<v8::Value> value) {
    if (value.IsEmpty() || !value->IsArray()) throw vorn::Exception(vorn::tr("Expected an Array"));
    v8::Isolate* isolate = context->GetIsolate();
    v8::Local<v8::Array> array = value.As<v8::Array>();
    m_isolate = isolate;
    m_array.Reset(isolate, array);

    std::deque<ComboBoxViewModelItemPtr> rows;
    const uint32_t length = array->Length();
    for (uint32_t i = 0; i < length; ++i) {
        v8::Local<v8::Value> element;
        if (!array->Get(context, i).ToLocal(&element) || !element->IsObject()) continue;
        v8::Local<v8::Value> text;
        if (!element.As<v8::Object>()->Get(context, v8::String::NewFromUtf8Literal(isolate, "text")).ToLocal(&text) ||
            !text->IsString())
            continue;
        auto item = std::make_shared<ComboBoxViewModelItem>();
        item->text = jscript::JSValueToString(context, text);
        item->value.Reset(isolate, element);
        rows.push_back(std::move(item));
    }

    const int old = count();
    items.clear();
    if (old > 0) rowsRemoved(vorn::rootIndex(), 0, old - 1);
    if (!rows.empty()) {
        items = std::move(rows);
        rowsInserted(vorn::rootIndex(), 0, count() - 1);
    }
    notifyAllChanged();
}

v8::Local<v8::Value> ComboBoxViewModel::itemValue(int row) const {
    if (!m_isolate) return v8::Local<v8::Value>();
    if (row < 0 || row >= count() || !items[size_t(row)]) return v8::Undefined(m_isolate);
    return items[size_t(row)]->value.Get(m_isolate);
}

String ComboBoxViewModel::itemText(int row) const {
    return row >= 0 && row < count() && items[size_t(row)] ? items[size_t(row)]->text : String();
}

v8::Local<v8::Value> ComboBoxViewModel::array() const {
    if (!m_isolate || m_array.IsEmpty()) return v8::Local<v8::Value>();
    return m_array.Get(m_isolate);
}

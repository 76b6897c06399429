// The XML reader's tags: start and end tags with their attributes, comments,
// CDATA sections, processing instructions and declarations.
#include "dci_xml_loader.h"

namespace dci_xml_detail {

Step Loader::readTag()
{
    m_value.clear();
    // The tag counts as at the start only when its '<' was the first character read. readStartTag
    // uses this to reject a later XML declaration in strict mode.
    m_tagAtStart = m_in.count() == 1;
    int c;
    // Lenient reading skips white space between '<' and the name. Strict reading fails at the
    // first such space.
    while ((c = m_in.get()) != kEnd && isSpace(c)) {
        if (m_strict) {
            report("White space after '<' under parent <%s>!", nameOf(m_parent).c_str());
            return fail(Step::Null);
        }
    }
    // The name ends at white space, at '>', or at '/' once the name has a character. A leading '/'
    // is kept, so an end tag reads as "/name", and c keeps the character that ended the name.
    while (c != kEnd) {
        if (isSpace(c) || c == '>' || (c == '/' && !m_value.empty()))
            break;
        if (c == '&') {
            // Strict reading never expands a reference in a tag name. Lenient reading puts the
            // character from entity in its place, and a negative result fails the read.
            const int ch = m_strict ? -1 : entity(m_parent);
            if (ch < 0) {
                if (m_strict)
                    report("Reference in a tag name under parent <%s>!", nameOf(m_parent).c_str());
                return fail(Step::Null);
            }
            c = ch;
        }
        if (!m_value.add(c))
            return fail(Step::Null);
        // These tests run after every character, so a comment or CDATA section starts as soon as
        // its opener is complete. For example, "<!--x" starts the comment body at 'x', with no
        // white space needed.
        if (m_value.equals("!--"))
            return readComment();
        if (m_value.equals("![CDATA[")) {
            if (m_strict && atDocumentLevel()) {
                report("CDATA section outside the document element!");
                return fail(Step::Null);
            }
            return readCdata();
        }
        c = m_in.get();
    }
    const char *name = m_value.text();
    Step step;
    // The first character picks the reader. "?xml" (exact in strict mode, any letter case
    // otherwise) is not an instruction: it goes to readStartTag and becomes a node that
    // checkStartTag treats as the XML declaration.
    if (name[0] == '!')
        step = readDeclaration();
    else if (name[0] == '/')
        step = readEndTag(c);
    else if (name[0] == '?' && !(m_strict ? std::strcmp(name, "?xml") == 0 : equalsIgnoringCase(name, "?xml")))
        step = readInstruction(c);
    else
        step = readStartTag(c);
    // This reset runs whichever reader handled the tag, so the next tag or text starts with an
    // empty buffer and no pending white space.
    m_value.clear();
    m_whitespace = 0;
    return step;
}

Step Loader::readComment()
{
    // The comment is copied into m_raw as it is read. On entry m_value already holds "!--".
    if (!m_raw.addText("<!--"))
        return fail(Step::Null);
    int c;
    while ((c = m_in.get()) != kEnd) {
        // The length must exceed 4 so the hyphens of "!--" never count as the closing "--".
        // "<!-->" and "<!--->" do not close. "<!---->" closes at length 5 with an empty body.
        if (c == '>' && m_value.length() > 4 && m_value.endsWith("--"))
            break;
        if (!m_value.add(c) || !m_raw.add(c))
            return fail(Step::Null);
    }
    if (c == kEnd)
        return endedEarly();
    // The body lies between "!--" and the closing "--".
    const char *text = m_value.text();
    // The 5 characters left out are "!--" and the closing "--". For example, "!--ab--" has length
    // 7 and body "ab".
    const size_t bodyLength = m_value.length() - 5;
    const char *body = text + 3;
    // A body ending in '-' would give "--->". Either that or "--" inside the body is rejected, in
    // lenient mode as well.
    bool doubleHyphen = bodyLength > 0 && body[bodyLength - 1] == '-';
    for (size_t i = 0; !doubleHyphen && i + 1 < bodyLength; ++i)
        doubleHyphen = body[i] == '-' && body[i + 1] == '-';
    if (doubleHyphen) {
        report("Comment holding \"--\" under parent <%s>!", nameOf(m_parent).c_str());
        return fail(Step::Partial);
    }
    // The loop already copied the body and its closing "--" into m_raw. Only the '>' is still
    // missing.
    if (!m_raw.add('>'))
        return fail(Step::Null);
    m_value.clear();
    m_whitespace = 0;
    return Step::Continue;
}

// A CDATA section is character data taken literally up to "]]>".
Step Loader::readCdata()
{
    m_value.clear();
    m_whitespace = 0;
    // Counts ']' characters held back, because they may belong to the closing "]]>".
    int brackets = 0;
    int c;
    while ((c = m_in.get()) != kEnd) {
        if (c == ']') {
            ++brackets;
            continue;
        }
        // Only the last two held brackets close the section; any before them are data. For
        // example, "a]]]>" gives "a]": 3 brackets, 2 dropped, 1 emitted.
        const bool ends = c == '>' && brackets >= 2;
        if (ends)
            brackets -= 2;
        // Held brackets are emitted before the character that proved they were data, so the order
        // of characters is kept.
        for (; brackets > 0; --brackets) {
            const Step step = cdataCharacter(']');
            if (step != Step::Continue)
                return step;
        }
        if (ends)
            return Step::Continue;
        const Step step = cdataCharacter(c);
        if (step != Step::Continue)
            return step;
    }
    // At end of input any held brackets are dropped, and the section counts as unterminated.
    return endedEarly();
}

// A processing instruction other than the XML declaration makes no node: it
// is kept as markup in the surrounding text, in its canonical form.
Step Loader::readInstruction(int ender)
{
    // The name holds "?target", or "?target?" when the tag ended right after it.
    const char *name = m_value.text();
    // The length leaves out the leading '?'. For "?pi?" with ender '>' (from "<?pi?>") it is 3,
    // and the bare case below brings it to 2.
    size_t targetLength = m_value.length() - 1;
    Buffer data;
    if (!data.init())
        return fail(Step::Null);
    // Without data the target is followed by "?>".
    const bool bare = ender == '>' && targetLength > 0 && name[targetLength] == '?';
    if (bare)
        --targetLength;
    if (m_strict) {
        // In the bare case the follower given is '?', so checkInstruction accepts a target
        // followed directly by "?>".
        const Step step = checkInstruction(name + 1, targetLength, bare ? '?' : ender);
        if (step != Step::Continue)
            return step;
    }
    // A '>' without a '?' before it, as in "<?pi>", or end of input right after the target, leaves
    // the instruction unterminated.
    if (!bare && (ender == '>' || ender == kEnd)) {
        report("Unterminated processing instruction <%s>!", shownText(name).c_str());
        return fail(Step::Partial);
    }
    if (!bare) {
        int c = ender;
        // White space between target and data is dropped. A non-space ender, which only lenient
        // reading lets through, becomes the first data character.
        if (isSpace(c))
            while ((c = m_in.get()) != kEnd && isSpace(c)) {}
        for (; c != kEnd; c = m_in.get()) {
            // The data keeps the final '?', which dataLength drops below. For example, "a b ?>"
            // leaves data "a b ?", of length 5.
            if (c == '>' && data.endsWith("?"))
                break;
            if (!data.add(c))
                return fail(Step::Null);
        }
        if (c == kEnd)
            return endedEarly();
    }
    if (!m_raw.addText("<?"))
        return fail(Step::Null);
    for (size_t i = 1; i <= targetLength; ++i)
        if (!m_raw.add(static_cast<unsigned char>(name[i])))
            return fail(Step::Null);
    // The canonical form is "<?", the target, one space only when there is data, the data without
    // its trailing '?', then "?>". For example, "<?pi   x?>" becomes "<?pi x?>".
    const size_t dataLength = data.empty() ? 0 : data.length() - 1;
    if (dataLength > 0 && !m_raw.add(' '))
        return fail(Step::Null);
    const char *text = data.text();
    for (size_t i = 0; i < dataLength; ++i)
        if (!m_raw.add(static_cast<unsigned char>(text[i])))
            return fail(Step::Null);
    if (!m_raw.addText("?>"))
        return fail(Step::Null);
    return Step::Continue;
}

Step Loader::readDeclaration()
{
    // Strict reading rejects every "<!" tag that is neither a comment nor a CDATA section, such as
    // a document type declaration.
    if (m_strict) {
        report("Declaration <%s> in a signed document!", shownText(m_value.text()).c_str());
        return fail(Step::Null);
    }
    // The declaration runs to its '>', past an internal subset in brackets.
    int brackets = 0;
    int c;
    // Only a '>' outside brackets ends the declaration, so an internal subset in "[...]" may hold
    // '>'. References are expanded as they are read.
    while ((c = m_in.get()) != kEnd && !(c == '>' && brackets == 0)) {
        if (c == '[')
            ++brackets;
        else if (c == ']' && brackets > 0)
            --brackets;
        if (c == '&') {
            c = entity(m_parent);
            if (c < 0)
                return fail(Step::Null);
        }
        if (!m_value.add(c))
            return fail(Step::Null);
    }
    if (c == kEnd)
        return endedEarly();
    dci_xml_node *node = nullptr;
    // The declaration becomes a node and is entered like an open element, with m_lastClosed
    // cleared.
    const Step step = addElement(&node, "Unable to add declaration node to parent <%s>!");
    if (step != Step::Continue)
        return step;
    m_lastClosed = false;
    enter(node);
    return Step::Continue;
}

Step Loader::readEndTag(int ender)
{
    // handOver runs before the name is compared and can end the step with its own result.
    const Step handed = handOver();
    if (handed != Step::Continue)
        return handed;
    const char *name = m_value.text() + 1;
    bool matches = false;
    if (m_parent != nullptr) {
        const dci_xml_element &e = m_parent->value.element;
        // Strict matching is exact. Lenient matching ignores letter case and also accepts the
        // local name, so "</X>" closes <ns:x>. With no parent, every end tag is a mismatch.
        matches = m_strict ? std::strcmp(name, e.name) == 0
                           : (equalsIgnoringCase(name, e.name) || equalsIgnoringCase(name, e.local_name));
    }
    if (!matches) {
        report("Mismatched close tag <%s> under parent <%s>!", shownText(m_value.text()).c_str(),
               nameOf(m_parent).c_str());
        return fail(Step::Partial);
    }
    m_parent->value.element.closed = 1;
    int c = ender;
    // After the name, strict reading allows only white space before '>'. Lenient reading skips any
    // characters up to '>' and accepts end of input.
    while (c != '>' && c != kEnd) {
        if (m_strict && !isSpace(c)) {
            report("Expected '>' to end the close tag <%s>!", shownText(m_value.text()).c_str());
            return fail(Step::Partial);
        }
        c = m_in.get();
    }
    if (m_strict && c == kEnd)
        return endedEarly();
    // The closed element becomes m_last and its parent becomes current. In strict mode its
    // namespace declarations leave scope, since only strict reading binds them.
    m_last = m_parent;
    m_lastClosed = true;
    m_parent = m_parent->parent;
    if (m_strict)
        leaveScope(m_last);
    if (m_depth > 0)
        --m_depth;
    // The callback is asked again for the new parent's type, because reading returns to that
    // parent's content.
    if (m_cb != nullptr && m_parent != nullptr)
        m_type = m_cb(m_parent);
    return Step::Continue;
}

Step Loader::readStartTag(int ender)
{
    Step step = handOver();
    if (step != Step::Continue)
        return step;
    const char *name = m_value.text();
    // In strict mode "?xml" counts as a declaration only as the first tag of the document and only
    // before any top node exists.
    if (m_strict && name[0] == '?' && (!m_tagAtStart || m_top != nullptr)) {
        report("XML declaration not at the start of the document!");
        return fail(Step::Null);
    }
    // Strict reading rejects an empty name, as in "<>".
    if (m_strict && name[0] == '\0') {
        report("Unexpected tag <%s> under parent <%s>!", shownText(name).c_str(), nameOf(m_parent).c_str());
        return fail(Step::Null);
    }
    dci_xml_node *node = nullptr;
    step = addElement(&node, "Unable to add element node to parent <%s>!");
    if (step != Step::Continue)
        return step;
    m_lastClosed = false;
    int c = ender;
    if (isSpace(c)) {
        // White space after the name means attributes follow. readAttributes sets c to what ended
        // the tag: '>', '/', '?' or end of input.
        step = readAttributes(node, &c);
        if (step != Step::Continue)
            return step;
    } else if (c == '/') {
        c = m_in.get();
        if (c != '>') {
            report("Expected > but got '%s' instead for element <%s/>!", shownCharacter(c, '\'').c_str(),
                   shownText(node->value.element.name).c_str());
            return fail(Step::Partial);
        }
        // c is set to '/' again so the self-closing branch below handles "<name/>".
        c = '/';
    }
    // The mark is taken before checkStartTag binds this element's namespaces. A self-closed
    // element can then drop them at once, while an open one keeps them until its end tag.
    const size_t scopeMark = m_scope.mark();
    // The strict checks are skipped at end of input, because endedEarly ends the read below.
    if (m_strict && c != kEnd) {
        step = checkStartTag(node, c);
        if (step != Step::Continue)
            return step;
    }
    if (c == '/') {
        node->value.element.closed = 1;
        m_lastClosed = true;
        m_scope.unbind(scopeMark);
    } else if (c == kEnd) {
        return endedEarly();
    } else {
        enter(node);
    }
    return Step::Continue;
}

Step Loader::readAttributes(dci_xml_node *element, int *ender)
{
    const char *elementName = element->value.element.name;
    // A '/' or '?' ends the tag and must stand right before its '>'.
    const auto closeTag = [&](int c) -> Step {
        const int next = m_in.get();
        if (next != '>') {
            report("Expected '>' after '%s' for element %s, but got '%s'!", shownCharacter(c, '\'').c_str(),
                   shownText(elementName).c_str(), shownCharacter(next, '\'').c_str());
            return fail(Step::Partial);
        }
        *ender = c;
        return Step::Continue;
    };
    if (m_strict) {
        // The table of case-folded names is restarted for each tag and is used only for the
        // duplicate check below.
        const Step step = startAttributeTable(m_foldedNames);
        if (step != Step::Continue)
            return step;
    }
    for (;;) {
        int c;
        while ((c = m_in.get()) != kEnd && isSpace(c)) {}
        if (c == kEnd || c == '>') {
            *ender = c;
            return Step::Continue;
        }
        if (c == '/' || c == '?')
            return closeTag(c);
        m_attrName.clear();
        m_attrValue.clear();
        if (m_strict && (c == '"' || c == '\'')) {
            report("Quoted attribute name in element %s!", shownText(elementName).c_str());
            return fail(Step::Partial);
        }
        // Lenient reading accepts a quoted attribute name and keeps its quotes in the name,
        // expanding references inside.
        if (c == '"' || c == '\'') {
            const int quote = c;
            if (!m_attrName.add(c))
                return fail(Step::Partial);
            while ((c = m_in.get()) != kEnd && c != quote)
                if ((c == '&' && (c = entity(element)) < 0) || !m_attrName.add(c))
                    return fail(Step::Partial);
            if (c == quote && !m_attrName.add(c))
                return fail(Step::Partial);
            c = m_in.get();
        } else {
            do {
                if (c == '&' && m_strict) {
                    report("Reference in an attribute name in element %s!", shownText(elementName).c_str());
                    return fail(Step::Partial);
                }
                if ((c == '&' && (c = entity(element)) < 0) || !m_attrName.add(c))
                    return fail(Step::Partial);
                c = m_in.get();
            } while (c != kEnd && !isSpace(c) && c != '/' && c != '=' && c != '>' && c != '?');
        }
        if (isSpace(c)) {
            // White space may stand around the '=' of a value. Without one
            // the attribute has ended at the white space, and the character
            // after it is read again as the start of what follows.
            while ((c = m_in.get()) != kEnd && isSpace(c)) {}
            // With no '=', the attribute has no value. c becomes ' ' so that neither a value nor
            // the tag's end is taken from the character given back.
            if (c != '=') {
                m_in.unget(c);
                c = ' ';
            }
        }
        const bool hasValue = c == '=';
        if (hasValue) {
            while ((c = m_in.get()) != kEnd && isSpace(c)) {}
            const Step step = readAttributeValue(element, c, &c);
            if (step != Step::Continue)
                return step;
        } else if (m_strict) {
            report("Missing value for attribute '%s' in element %s!", shownText(m_attrName.text(), '\'').c_str(),
                   shownText(elementName).c_str());
            return fail(Step::Partial);
        }
        const dci_xml_element &e = element->value.element;
        // The limit is checked before anything is added, so an element never holds more than
        // DCI_XML_MAX_ATTRS attributes.
        if (e.num_attrs >= DCI_XML_MAX_ATTRS) {
            report("Too many attributes in element %s!", shownText(elementName).c_str());
            return fail(Step::Partial);
        }
        const char *name = m_attrName.text();
        const int count = e.num_attrs;
        uint64_t foldedHash = 0;
        if (m_strict) {
            foldedHash = foldedTextHash(name, m_attrName.length());
            const auto same = [&](int i) { return equalsIgnoringCase(e.attrs[i].name, name); };
            // Duplicates are found without regard to letter case: "ID" after "id" fails.
            if (m_foldedNames.find(foldedHash, same) >= 0) {
                report("Duplicate attribute '%s' in element %s!", shownText(name, '\'').c_str(),
                       shownText(elementName).c_str());
                return fail(Step::Partial);
            }
        }
        // Strict reading has just found no attribute of the name in any case.
        (m_strict ? appendAttr : dci_xml_set_attr)(element, name, hasValue ? m_attrValue.text() : nullptr);
        // The index is recorded only if the element really gained an attribute, which num_attrs
        // growing past count shows.
        if (m_strict && e.num_attrs > count)
            m_foldedNames.add(foldedHash, count);
        if (c == '/' || c == '?')
            return closeTag(c);
        if (c == '>' || c == kEnd) {
            *ender = c;
            return Step::Continue;
        }
    }
}

Step Loader::startAttributeTable(AttributeTable &table)
{
    // startTag returns false only when it cannot get memory, and that ends the read.
    if (table.startTag())
        return Step::Continue;
    dci_xml_error("Unable to allocate memory for attribute names!");
    return fail(Step::Null);
}

// Reads a value whose first character is `c`; *ender receives the character
// that ended an unquoted value (a space after a quoted one).
Step Loader::readAttributeValue(dci_xml_node *element, int c, int *ender)
{
    const char *elementName = element->value.element.name;
    if (c == kEnd) {
        report("Missing value for attribute '%s' in element %s!", shownText(m_attrName.text(), '\'').c_str(),
               shownText(elementName).c_str());
        return fail(Step::Partial);
    }
    if (c == '"' || c == '\'') {
        const int quote = c;
        while ((c = m_in.get()) != kEnd && c != quote) {
            // References are not allowed in the values of the XML declaration, whose name starts
            // with '?'.
            if (c == '&' && m_strict && elementName[0] == '?') {
                report("Reference in the XML declaration!");
                return fail(Step::Partial);
            }
            if (c == '&') {
                c = entity(element);
                if (c < 0)
                    return fail(Step::Partial);
            } else if (c == '\t' || c == '\n') {
                // Only tab and newline are mapped here. Other characters are kept as read.
                c = ' '; // attribute-value normalisation of literal white space
            } else if (c == '<' && m_strict) {
                report("'<' in the value of attribute '%s' in element %s!", shownText(m_attrName.text(), '\'').c_str(),
                       shownText(elementName).c_str());
                return fail(Step::Partial);
            }
            if (!m_attrValue.add(c))
                return fail(Step::Partial);
        }
        if (m_strict && c == quote) {
            // What follows a value ends the tag or is white space before the next attribute.
            const int next = m_in.get();
            m_in.unget(next);
            if (next != kEnd && !isSpace(next) && next != '>' && next != '/' && next != '?') {
                report("No white space between attributes in element %s!", shownText(elementName).c_str());
                return fail(Step::Partial);
            }
        }
        *ender = ' ';
        return Step::Continue;
    }
    if (m_strict) {
        report("Unquoted value for attribute '%s' in element %s!", shownText(m_attrName.text(), '\'').c_str(),
               shownText(elementName).c_str());
        return fail(Step::Partial);
    }
    if (!m_attrValue.add(c))
        return fail(Step::Partial);
    // A lenient unquoted value runs to white space, '/', '=' or '>'. A '?' stays part of the
    // value.
    while ((c = m_in.get()) != kEnd && !isSpace(c) && c != '/' && c != '=' && c != '>') {
        if ((c == '&' && (c = entity(element)) < 0) || !m_attrValue.add(c))
            return fail(Step::Partial);
    }
    *ender = c;
    return Step::Continue;
}
} // namespace dci_xml_detail

"""The rows of bench/large_input.sh, made from registry.json: for each program that reads, about
200 MB at one prompt, with the example's answers around it.

A row feeds, in this order: whitespace before the first value; a long word at the prompt of the
first word answer (a program with none gets a word at its first answer, which the read of a
number refuses at once); digits at the first count answer; and digits at the first points
answer. Each is the example's answers with the body in place of the one at that prompt, and its
label names the prompt as the registry's answers do: "the ID prompt", or "a points prompt" where
several answers share the word.
"""

import dataclasses

import registry
from registry import Failure


@dataclasses.dataclass(frozen=True)
class Row:
    program: str
    label: str    # what the input holds, as the bench prints it after "PROGRAM: "
    prefix: str   # what comes before the body
    char: str     # the body: about 200 MB of this character
    suffix: str   # what comes after it, to the final line end


def rows(programs=None):
    """Every row of the bench, in the order in which it runs them."""
    found = []
    for program in (programs or registry.PROGRAMS).values():
        if not program.reads:
            continue
        given = program.example_answers()
        if len(given) != len(program.answers):
            raise Failure(f'bench: {program.example} holds {len(given)} answers, and registry.json '
                          f'gives {program.name} {len(program.answers)}')
        for answer in given:
            if any(c in answer for c in '|\\'):
                raise Failure(f'bench: {program.name}\'s example answer {answer} holds a | or a \\, '
                              'which bench/large_input.sh cannot pass on')

        def at(i, what, char, note=''):
            prompt = program.answers[i].prompt
            shared = sum(answer.prompt == prompt for answer in program.answers) > 1
            label = f'{what} at {"a" if shared else "the"} {prompt} prompt{note}'
            found.append(Row(program.name, label, ''.join(a + ' ' for a in given[:i]), char,
                             ''.join(' ' + a for a in given[i + 1:]) + '\n'))

        def first(kind):
            return next((i for i, answer in enumerate(program.answers) if answer.kind == kind), None)

        found.append(Row(program.name, 'whitespace before the first value', '', ' ',
                         ' '.join(given) + '\n'))
        if first('word') is not None:
            at(first('word'), 'long word', 'x')
        else:
            at(0, 'word', 'x', ' (the read stops at once)')
        for kind in ('count', 'points'):
            if first(kind) is not None:
                at(first(kind), 'digits', '7')
    return found

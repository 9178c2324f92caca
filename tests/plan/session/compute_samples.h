// Ordinary calculation programs, the kind a model writes for statistics
// instructions (mean, median, growth, ranking, grouping over lists of
// records). Every one must be admitted; the Python check compiles each and
// compares its tokens with CPython's.
#pragma once

#include <array>
#include <string_view>

namespace kiv::compute_samples {

// One program to check, with a label. The Python check writes every program into a JSON array for
// python3 and also runs each through Compute::Admit and Compute::Tokens::Of, so each sample must
// be admitted and must tokenize as CPython does. Each program defines a one-parameter function
// named compute. Together they cover imports, comprehensions, lambdas, try and finally blocks,
// formatted strings, every numeric literal form, semicolons and continued lines.
struct Sample {
  // Passed to SCOPED_TRACE in the Python check so that a failure names its sample; every entry
  // gives a string literal here.
  const char* name;
  // A string_view over a literal keeps the whole array constexpr. Most entries are raw literals
  // whose closing ")" stands on its own line, so the code ends with a line end. The Windows entry
  // is an ordinary literal written with escapes, so its "\r\n" pairs reach the tokenizer as a
  // carriage return and a line feed.
  std::string_view code;
};

// The size 28 must equal the number of initializers. With fewer, std::array fills the rest with a
// null name and empty code, which both loops of the check would then visit as samples; with more,
// it does not compile. The "formatted text" entry nests quotes of the other kind inside its
// fields, which the Python script joins back into one STRING token for comparison.
inline constexpr std::array<Sample, 28> kOrdinary = {{
    {"mean", R"(import statistics

def compute(data):
    return statistics.mean(r['total'] for r in data['source_1'])
)"},
    {"median with a guard", R"(import statistics
from statistics import StatisticsError

def compute(data):
    values = [float(r['amount']) for r in data['orders'] if r['amount'] is not None]
    try:
        return statistics.median(values)
    except StatisticsError:
        return 0.0
)"},
    {"growth per region", R"(def compute(data):
    rows = data['source_1']
    first = {}
    last = {}
    for row in rows:
        region = row['region']
        if region not in first:
            first[region] = row['total']
        last[region] = row['total']
    return [round((last[k] - first[k]) / first[k] * 100, 2) if first[k] else 0.0 for k in sorted(first)]
)"},
    {"ranking top five", R"(def compute(data):
    ranked = sorted(data['stores'], key=lambda r: (-r['sales'], r['name']))
    return [{'rank': i + 1, 'name': r['name'], 'sales': r['sales']} for i, r in enumerate(ranked[:5])]
)"},
    {"totals per group with collections", R"(import collections

def compute(data):
    totals = collections.defaultdict(float)
    for row in data['source_1']:
        totals[row['region']] += row['total']
    return [totals[k] for k in sorted(totals)]
)"},
    {"count with Counter", R"(from collections import Counter

def compute(data):
    counts = Counter(r['status'] for r in data['orders'])
    return counts['shipped']
)"},
    {"standard deviation", R"(import statistics, math

def compute(data):
    xs = [r['v'] for r in data['rows']]
    if len(xs) < 2:
        return 0
    sd = statistics.stdev(xs)
    return math.floor(sd * 1000) / 1000
)"},
    {"itemgetter and groupby", R"(import itertools
import operator

def compute(data):
    rows = sorted(data['rows'], key=operator.itemgetter('k'))
    out = []
    for key, group in itertools.groupby(rows, key=operator.itemgetter('k')):
        items = list(group)
        out.append({'k': key, 'n': len(items), 'sum': sum(r['v'] for r in items)})
    return out
)"},
    {"reduce", R"(from functools import reduce

def compute(data):
    return reduce(lambda a, b: a * b, [r['factor'] for r in data['rows']], 1)
)"},
    {"decimal rounding", R"(from decimal import Decimal, ROUND_HALF_UP

def compute(data):
    total = sum(Decimal(str(r['price'])) for r in data['items'])
    return float(total.quantize(Decimal('0.01'), rounding=ROUND_HALF_UP))
)"},
    {"fractions", R"(import fractions

def compute(data):
    share = fractions.Fraction(data['part'], data['whole'])
    return float(share)
)"},
    {"dates", R"(import datetime

def compute(data):
    days = []
    for r in data['rows']:
        start = datetime.date.fromisoformat(r['start'])
        end = datetime.date.fromisoformat(r['end'])
        days.append((end - start).days)
    return days
)"},
    {"above a threshold", R"(def compute(data):
    limit = 100
    return [r for r in data['regions'] if r['sales'] > limit]
)"},
    {"nested helper", R"(def compute(data):
    def share(row):
        return row['n'] / total if total else 0
    total = sum(r['n'] for r in data['rows'])
    return [share(r) for r in data['rows']]
)"},
    {"while and for-else", R"(def compute(data):
    xs = sorted(data['xs'])
    i = 0
    while i < len(xs) and xs[i] < 0:
        i += 1
    for x in xs[i:]:
        if x > 10:
            break
    else:
        return -1
    return i
)"},
    {"formatted text", R"(import statistics

def compute(data):
    m = statistics.mean(data['xs'])
    return f"mean {m:.2f} over {len(data['xs'])} rows, max {max(data['xs'])!r}"
)"},
    {"annotations and unpacking", R"(def compute(data: dict) -> list:
    result: list = []
    first, *rest = data['xs']
    a, b = rest[0], rest[-1]
    result.append(first + a + b)
    return result
)"},
    {"dict and set comprehensions", R"(def compute(data):
    regions = {r['region'] for r in data['rows']}
    totals = {g: sum(r['t'] for r in data['rows'] if r['region'] == g) for g in regions}
    return sorted(totals.items(), key=lambda kv: kv[1], reverse=True)[:3]
)"},
    {"percent change", R"(def compute(data):
    xs = [r['v'] for r in data['months']]
    return [round((b - a) / a * 100, 1) if a else 0 for a, b in zip(xs, xs[1:])]
)"},
    {"finally without leaving it", R"(def compute(data):
    n = 0
    try:
        n = len(data['rows'])
    finally:
        for r in data['rows']:
            if r is None:
                break
    return n
)"},
    {"numbers of every form", R"(def compute(data):
    scale = 1_000 + 0x1f + 0o17 + 0b101 + 2.5e-3 + .5
    return [x * scale for x in data['xs']]
)"},
    {"conditional, boolean and comparison chains", R"(def compute(data):
    lo, hi = 0, 10
    return sum(1 for x in data['xs'] if lo <= x < hi and not x == 5 or x is None)
)"},
    {"continued lines and semicolons", R"(import math
def compute(data):
    a = 1; b = 2
    total = (a +
             b) + \
        math.sqrt(4)
    return total
)"},
    {"windows line ends", "def compute(data):\r\n    return len(data)\r\n"},
    {"counts in a local dictionary", R"(def compute(x):
    counts = {}
    for r in x['rows']:
        counts[r['k']] = counts.get(r['k'], 0) + 1
    return max(counts.values()) if counts else 0
)"},
    {"nested function updates an enclosing list", R"(def compute(data):
    def add(value):
        acc[0] += value
    acc = [0]
    for r in data['rows']:
        add(r['n'])
    return acc[0]
)"},
    {"items of the data", R"(def compute(data):
    for r in data['rows']:
        r['share'] = r['n'] / 10
    return [r['share'] for r in data['rows']]
)"},
    {"a string built at run time", R"(def compute(data):
    key = '_'.join(['net', 'total'])
    return sum(r.get(key, 0) for r in data['rows'])
)"},
}};

}  // namespace kiv::compute_samples

import collections
from statistics import StatisticsError

def compute(data):
    totals = collections.defaultdict(float)
    for row in data['source_1']:
        totals[row['region']] += row['total']
    try:
        return [totals[k] for k in sorted(totals)]
    except StatisticsError:
        return []
    finally:
        pass

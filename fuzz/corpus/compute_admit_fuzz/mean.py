import statistics

def compute(data):
    return statistics.mean(r['total'] for r in data['source_1'])

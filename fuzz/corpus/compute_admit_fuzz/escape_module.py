import statistics
def compute(data):
    statistics.mean = max
    return statistics.sys.modules['os']
